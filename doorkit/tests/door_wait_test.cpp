// The kit's waits sleep until something happens: a key, a watched file, the
// supervision's next step. The fake clock jumps to wherever a wait would wake.
#include <string>

#include "doorkit/tests/door_fixture.h"

namespace doorkit::testing {
namespace {

TEST_F(DoorTest, AnIdlePromptSleepsFromOneDeadlineToTheNext) {
  Start(1, "30");
  clock.After(200'000, [&] { world.port->Type("k"); });
  EXPECT_EQ(door.WaitKey(), "k");
  EXPECT_NEAR(SecondsSinceStart(), 200, 0.01);
  // The clock field's three minutes and the key: never a fixed slice.
  EXPECT_LE(clock.waits, 5);
  EXPECT_EQ(StatusRow().substr(71, 9), " 27 Min. ");
}

TEST_F(DoorTest, TheStatusLineMinuteIsDrawnOnTimeDuringAWait) {
  Start(1, "30");
  std::string fieldAt61;
  clock.After(61'000, [&] { fieldAt61 = StatusRow().substr(71, 9); });
  door.WaitForActivity(90'000);
  EXPECT_NEAR(SecondsSinceStart(), 90, 0.01);
  // Drawn when the wait woke for it, before the event a second later.
  EXPECT_EQ(fieldAt61, " 29 Min. ");
}

TEST_F(DoorTest, AWatchedFileEndsTheWaitOnceAndOthersDoNot) {
  Start(1);
  door.WatchFile("/door/quintara.dat");
  clock.After(2'000, [&] { world.watch->Touch("/door/who.on"); });
  clock.After(3'000, [&] { world.watch->Touch("/door/quintara.dat"); });
  door.WaitForActivity(10'000);
  EXPECT_NEAR(SecondsSinceStart(), 3, 0.01);
  EXPECT_TRUE(door.FileChanged("/door/quintara.dat"));
  EXPECT_FALSE(door.FileChanged("/door/quintara.dat"));
  EXPECT_FALSE(door.FileChanged("/door/who.on"));

  // Without events (a directory on another machine) only the time ends it.
  world.watch->sees = false;
  clock.After(1'000, [&] { world.watch->Touch("/door/quintara.dat"); });
  door.WaitForActivity(10'000);
  EXPECT_NEAR(SecondsSinceStart(), 13, 0.01);
  EXPECT_FALSE(door.FileChanged("/door/quintara.dat"));
}

TEST_F(DoorTest, SysopKeysAreServedInAProgramsOwnWait) {
  door.SetShellAllowed(true);
  Start(1);
  clock.After(4'000, [&] { world.console->PressAlt(kScanAltJ); });
  door.WaitForActivity(10'000);
  // The shell ran at once, and the program learns that its screen is gone.
  EXPECT_NEAR(SecondsSinceStart(), 4, 0.01);
  EXPECT_EQ(world.shellRuns, 1);
  EXPECT_TRUE(door.TakeShellReturn());
  EXPECT_FALSE(door.TakeShellReturn());

  clock.After(1'000, [&] { world.console->PressAlt(kScanAltH); });
  EXPECT_THROW(door.WaitForActivity(10'000), DoorExit);
  EXPECT_NEAR(SecondsSinceStart(), 5 + 55 / 18.2, 0.1);  // and the DTR drop
  EXPECT_EQ(world.port->dtrLog, "01");
}

// A line whose carrier test reads what has arrived (as a descriptor's does): a
// byte that came just then is not left in the buffer while the wait sleeps.
class ReadingCarrierPort : public FakePort {
 public:
  bool CarrierLost() override {
    if (arriveAfter > 0 && open && --arriveAfter == 0) Type("k");
    return FakePort::CarrierLost();
  }
  int arriveAfter = 0;  // carrier tests until the byte comes
};

TEST_F(DoorTest, AByteReadByTheCarrierTestEndsTheWait) {
  auto port = std::make_unique<ReadingCarrierPort>();
  ReadingCarrierPort* line = port.get();
  world.pendingPort = std::move(port);
  world.port = line;
  Start(1);
  // At either carrier test of the turn before the wait would sleep.
  for (int i = 1; i <= 2; ++i) {
    line->arriveAfter = i;
    door.WaitForActivity(10'000);
    EXPECT_NEAR(SecondsSinceStart(), 0, 0.01) << i;
    EXPECT_EQ(door.GetKey(), "k");
  }
}

TEST_F(DoorTest, AWaitWakesForTheTimeLimit) {
  Start(1, "2");
  // The two-minute warning is due at once; the limit comes while the caller idles.
  EXPECT_THROW(for (;;) door.WaitForActivity(-1), DoorExit);
  // Seconds left below -1 (from 2 minutes less 18 ticks), then the DTR drop.
  EXPECT_NEAR(SecondsSinceStart(), 2 * 60 - 18 / 18.2 + 1.5 + 55 / 18.2, 0.1);
  EXPECT_NE(Sent().find("Time Limit Exceeded"), std::string::npos);
}

}  // namespace
}  // namespace doorkit::testing
