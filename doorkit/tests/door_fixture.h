// A Door on fakes, with the tables the programs hand to InitDoor.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "doorkit/door.h"
#include "doorkit/testing/fakes.h"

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

inline KitMessages TestMessages() {
  KitMessages m{};
  const std::string crlf = "\r\n";
  m[7] = crlf + crlf + "**** Warning - User inactivity timeout in 30 seconds.";
  m[8] = crlf + "**** User inactivity timeout, Hanging Up...";
  m[10] = "\fPress S to Stop or P to Pause" + crlf;
  m[11] = "\fPress P to Pause" + crlf;
  m[12] = "P";
  m[13] = "S";
  m[14] = " Hanging Up...";
  m[15] = "No Carrier, Communication Lost.";
  m[16] = crlf + crlf + "Data file not found." + crlf;
  m[17] = "  Returning to BBS...";
  m[18] = "Exceeded  ";
  m[19] = crlf + crlf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + crlf + crlf;
  m[20] = "More Y/n? ";
  m[21] = "Y";
  m[22] = "N";
  m[23] = std::string(12, '\b');
  m[24] = " Quintara Version 1.0        [F1]=Exit      [F2]=Hang Up               (DOS)";
  m[25] = " Paused   ";
  m[26] = crlf + "The Sysop has shelled to DOS...";
  m[27] = "Sysop DOS Shell Function:" + crlf + crlf + "Type EXIT to return to door";
  m[28] = crlf + "The Sysop has Returned from DOS, Thanks for Waiting!";
  m[29] = crlf + "**** Warning: Less than 2 minutes remaining this call." + crlf;
  m[30] = "John Smith of Springfield";
  m[31] = "Springfield";
  m[32] = "2400 Baud";
  m[33] = "1";
  m[34] = "1";
  m[35] = "30";
  m[36] = "Local Mode";
  m[37] = " Min. ";
  return m;
}

inline KitOptions TestOptions() {
  KitOptions o{};
  const int16_t values[21] = {0, 55, 15, 300, 18, 72, 23, 1, 64, 1, 0, 5, 0, 120, 1, 0, 1, 1, 55, 1, 0};
  for (int i = 0; i < 21; ++i) o[i] = values[i];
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
    messages[33] = std::move(port);
    messages[34] = std::to_string(graphics);
    messages[35] = std::move(minutes);
    int portMode = 0;
    door.InitDoor(messages, options, portMode, 2, 0);
    if (!keepOutput) world.port->TakeOutput();
  }

  std::string Sent() { return world.port->TakeOutput(); }
  double SecondsSinceStart() { return (clock.Now().millisOfDay - startMillis) / 1000.0; }
  std::string StatusRow() { return door.Screen().RowText(25); }

  static int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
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
