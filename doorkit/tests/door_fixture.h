// A Door on fakes, with the tables the programs hand to InitDoor.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "doorkit/door.h"
#include "doorkit/startup.h"
#include "doorkit/testing/fakes.h"
#include "doorkit/tests/test_programs.h"

namespace doorkit::testing {

// A fake clock that lets a test act while the kit waits (a key pressed, the
// carrier dropped at a given moment).
class ScriptedClock : public FakeClock {
 public:
  using FakeClock::FakeClock;
  void Wait(std::span<const int> fds, int millis) override {
    FakeClock::Wait(fds, millis);
    if (onWait) onWait();
  }
  std::function<void()> onWait;
};

// The tables as a program that starts on a cleared screen hands them over, after its
// own start-up changes.
inline KitMessages TestMessages() {
  CallerInfo caller;
  caller.userName = "John Smith";
  caller.location = "Springfield";
  caller.baudText = "2400 Baud";
  caller.portText = "1";
  caller.graphicsText = "1";
  caller.minutesText = "30";
  KitMessages m = DefaultKitMessages(caller);
  m[Msg::kStatusText] = std::string(kFrontDoor.statusText) + Door::MultitaskerName(0);
  m[Msg::kUserName] = "John Smith of Springfield";
  return m;
}

inline KitOptions TestOptions() {
  KitOptions o = DefaultKitOptions();
  o[Opt::kStatusColour] = 64;
  o[Opt::kNoChat] = 1;
  return o;
}

class DoorTest : public ::testing::Test {
 protected:
  DoorTest() : door(MakePlatform()) {}

  Platform MakePlatform() {
    Platform p = world.MakePlatform();
    p.clock = &clock;
    return p;
  }

  // Starts the kit as a program would; the start-up output is dropped unless kept.
  void Start(int graphics = 1, std::string minutes = "30", std::string port = "1",
             bool keepOutput = false) {
    messages[Msg::kPortText] = std::move(port);
    messages[Msg::kGraphicsText] = std::to_string(graphics);
    messages[Msg::kMinutesText] = std::move(minutes);
    int portMode = 0;
    door.InitDoor(messages, options, portMode, 2, 0);
    if (!keepOutput) world.port->TakeOutput();
  }

  std::string Sent() { return world.port->TakeOutput(); }
  double SecondsSinceStart() { return (clock.Now().millisOfDay - startMillis) / 1000.0; }
  // A row of the sysop's console, where the status line stands over the caller's screen.
  std::string SysopRow(int row) {
    const CellBuffer view = door.SysopView();
    std::string text;
    for (int c = 1; c <= kScreenCols; ++c) text.push_back(static_cast<char>(view.At(row, c).ch));
    return text;
  }
  std::string StatusRow() { return SysopRow(25); }

  static int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1))
      ++n;
    return n;
  }

  FakeWorld world;
  ScriptedClock clock{LocalTime{2026, 12, 31, 12 * 3600 * 1000LL}};
  int64_t startMillis = 12 * 3600 * 1000LL;
  KitMessages messages = TestMessages();
  KitOptions options = TestOptions();
  Door door;
};

}  // namespace doorkit::testing
