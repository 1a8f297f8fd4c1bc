// Output to a line that takes it slowly or not at all: the program waits for
// room beyond the buffer, and the call's supervision goes on meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/door_state.h"
#include "doorkit/tests/door_fixture.h"

namespace doorkit::testing {
namespace {

// A caller's line that takes at most `takes` bytes each time it is drained.
class SlowPort : public FakePort {
 public:
  void Send(std::string_view bytes) override {
    if (!open || carrierLost) return;
    offered += bytes;
    queued += bytes;
    Drain();
  }
  size_t Pending() const override { return queued.size(); }
  bool Drain() override {
    const size_t n = std::min(queued.size(), takes);
    output += queued.substr(0, n);
    queued.erase(0, n);
    return n > 0;
  }
  std::string offered;  // everything the door sent, taken or not
  std::string queued;
  size_t takes = 0;
};

class DrainTest : public DoorTest {
 protected:
  void StartOn(std::string minutes, size_t takes) {
    auto port = std::make_unique<SlowPort>();
    port_ = port.get();
    world.port = port_;
    world.pendingPort = std::move(port);
    world.pendingConsole = std::make_unique<FakeConsole>();
    world.console = world.pendingConsole.get();
    port_->takes = 1 << 30;  // the start-up screen goes out whole
    Start(1, std::move(minutes));
    port_->takes = takes;
    port_->offered.clear();
  }
  // Seconds until the call ended while a long screen was sent; -1: it did not.
  double EndsAfter(size_t bytes) {
    try {
      door.PrintText(std::string(bytes, 'x'));
    } catch (const DoorExit&) {
      return SecondsSinceStart();
    }
    return -1;
  }
  SlowPort* port_ = nullptr;
};

TEST_F(DrainTest, AStalledLineWithAMinuteLeftEndsByTheTimeLimit) {
  StartOn("1", 0);
  clock.Advance(10'000);  // the line stalls ten seconds into the call
  const double after = EndsAfter(kOutputBufferBytes * 3);
  EXPECT_GE(after, 59);
  EXPECT_LE(after, 65);  // with the hang-up's pause
  EXPECT_NE(port_->offered.find("Time Limit Exceeded"), std::string::npos);
  EXPECT_EQ(port_->dtrLog, "01");
}

TEST_F(DrainTest, AMinuteOfNothingIsALostLine) {
  StartOn("30", 0);
  const double after = EndsAfter(kOutputBufferBytes * 3);
  EXPECT_GE(after, 60);
  EXPECT_LE(after, 62);
  EXPECT_EQ(port_->dtrLog, "");  // a lost line is not hung up
  EXPECT_LT(clock.waits, 40);
}

TEST_F(DrainTest, ASlowLineGetsEverything) {
  // A line that takes a little at a time is no lost line.
  StartOn("30", kOutputBufferBytes / 2);
  EXPECT_EQ(EndsAfter(kOutputBufferBytes * 3), -1);
  door.WaitForActivity(1000);
  EXPECT_EQ(port_->Pending(), 0u);
  EXPECT_EQ(Count(port_->output, "x"), static_cast<int>(kOutputBufferBytes * 3));
}

TEST_F(DrainTest, TheInactivityTimeOutGoesOnWhileALineDrainsForMinutes) {
  // 16 bytes a drain, a drain a minute: more than five minutes for the screen.
  StartOn("30", 16);
  EXPECT_GT(EndsAfter(kOutputBufferBytes + 4096), 300);
  EXPECT_NE(port_->offered.find("User inactivity timeout"), std::string::npos);
}

TEST_F(DrainTest, TheSysopsKeysAndTheCarrierAreServedWhileALineStalls) {
  StartOn("30", 0);
  clock.After(1000, [this] { world.console->PressAlt(kScanAltH); });
  EXPECT_LT(EndsAfter(kOutputBufferBytes * 3), 10);
  EXPECT_EQ(port_->dtrLog, "01");
}

TEST_F(DrainTest, ACarrierLostWhileALineStallsEndsTheCallAtOnce) {
  StartOn("30", 0);
  clock.After(1000, [this] { port_->carrierLost = true; });
  EXPECT_LT(EndsAfter(kOutputBufferBytes * 3), 5);
  EXPECT_EQ(port_->dtrLog, "");
}

// A screen drawn as a redraw goes out when its scope ends, in the destructor:
// a stall or the inactivity limit reached there used to throw out of it and
// end the program by std::terminate, without the end-of-call actions.
class StalledRedrawTest : public DrainTest {
 protected:
  // `idleBefore`: milliseconds the caller had been idle when the screen was drawn.
  void DrawThenWait(int64_t idleBefore) {
    StartOn("30", 0);
    bool ended = false;
    door.AtCallEnd([&ended] { ended = true; });
    clock.Advance(idleBefore);
    // The line holds nearly a buffer already: the redraw's bytes go past it.
    door.PrintText(std::string(kOutputBufferBytes - 200, 'x'));
    int code = -1;
    try {
      {
        Redraw redraw(door);
        door.ClearScreen();
        for (int row = 1; row <= 23; ++row) {
          door.GotoXY(row, 1);
          door.PrintText(std::string(79, static_cast<char>('A' + row)));
        }
      }
      EXPECT_GT(port_->Pending(), kOutputBufferBytes);
      door.WaitKey();
    } catch (const DoorExit& e) {
      code = e.code;
    }
    EXPECT_EQ(code, kExitCallEnded);
    EXPECT_LE(SecondsSinceStart(), idleBefore / 1000 + 65);
    door.EndCall();
    EXPECT_TRUE(ended);
  }
};

TEST_F(StalledRedrawTest, AStalledLineEndsTheCallAtTheNextWait) { DrawThenWait(0); }

TEST_F(StalledRedrawTest, TheInactivityLimitReachedWhileItDrainsEndsItTheSameWay) {
  DrawThenWait(299'000);
}

}  // namespace
}  // namespace doorkit::testing
