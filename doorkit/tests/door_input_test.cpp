#include <string>

using namespace std::string_literals;

#include "doorkit/tests/door_fixture.h"

namespace doorkit::testing {
namespace {

struct LineCase {
  const char* name;
  std::string typed;
  int maxlen;
  std::string result;
  std::string echo;  // what the caller sees between the empty field and the line end
};

class InputLineTest : public DoorTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(InputLineTest, EditsTheField) {
  const LineCase& c = GetParam();
  Start(1);
  world.port->Type(c.typed);
  std::string result = "old";
  // Input colours equal to the current ones, so no colour codes get in the way.
  door.InputLine("", result, Colour::kWhite, Colour::kBlack, c.maxlen);
  const int width = c.maxlen < 0 ? -c.maxlen : c.maxlen;
  const std::string field = std::string(width, ' ') + "\x1b[" + std::to_string(width) + "D";
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(Sent(), field + c.echo + "\r\n");
}

const std::string kErase = "\b \b";

INSTANTIATE_TEST_SUITE_P(
    Door, InputLineTest,
    ::testing::Values(
        LineCase{"UpperCasedAndCut", "abcd\r", -3, "ABC", "ABC"},
        LineCase{"BackspaceOnEmptySendsNothing", "\bx\r", 10, "x", "x"},
        LineCase{"BackspaceAndDelete",
                 "abc\b\x7f"
                 "d\r",
                 10, "ad", "abc" + kErase + kErase + "d"},
        // A cursor key from an ANSI terminal: ESC clears, "[A" is then typed.
        LineCase{"CursorKeyFromCaller", "ab\x1b[A\r", 10, "[A", "ab" + kErase + kErase + "[A"},
        LineCase{"ControlBytesNeverEnter", "a\x16\x19\x0c\x07\x01\tb\r", 10, "ab", "ab"},
        LineCase{"HighBytesAreText", "\x82\xff\r", 10, "\x82\xff", "\x82\xff"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorTest, CrLfAndCrNulAreOneEnter) {
  Start(1);
  world.port->Type("x\r\ny\r\0z"s);
  std::string result;
  door.InputLine("", result, Colour::kWhite, Colour::kBlack, 10);
  EXPECT_EQ(result, "x");
  door.InputLine("", result, Colour::kWhite, Colour::kBlack, 10);
  EXPECT_EQ(result, "y");
  EXPECT_EQ(door.WaitKey(), "z");
}

TEST_F(DoorTest, LocalKeysComeFirstAndExtendedOnesAreIgnoredByTheEditor) {
  Start(1);
  world.port->Type("b\r");
  world.console->PressChar('a');
  world.console->PressExtended(kScanF10);
  std::string result;
  door.InputLine("", result, Colour::kWhite, Colour::kBlack, 10);
  EXPECT_EQ(result, "ab");

  // F10 has no sysop meaning: the program gets NUL + scan.
  world.console->PressExtended(kScanF10);
  EXPECT_EQ(door.WaitKey(), std::string("\0D", 2));
}

TEST_F(DoorTest, InputLineRestoresTheColours) {
  Start(1);
  world.port->Type("\r");
  std::string result;
  door.InputLine("Name: ", result, Colour::kYellow, Colour::kBlue, 2);
  EXPECT_EQ(Sent(), "Name: \x1b[1m\x1b[33m\x1b[44m  \x1b[2D\x1b[0m\x1b[37m\x1b[40m\r\n");
  EXPECT_EQ(door.Screen().Attr(), 7);
}

TEST_F(DoorTest, IdleCallerIsWarnedThenHungUp) {
  Start(1);
  double warnedAt = -1, hungAt = -1, waitEnded = 0;
  std::string seen;
  // Output seen at the end of a wait was sent when the wait before it ended.
  clock.onWait = [&] {
    seen += Sent();
    if (warnedAt < 0 && seen.find("timeout in 30 seconds") != std::string::npos)
      warnedAt = waitEnded;
    if (hungAt < 0 && seen.find("Hanging Up...") != std::string::npos) hungAt = waitEnded;
    waitEnded = SecondsSinceStart();
  };
  EXPECT_THROW(door.WaitKey(), DoorExit);
  seen += Sent();
  EXPECT_EQ(seen, "\a" + messages[Msg::kIdleWarning] + "\r\n" + messages[Msg::kIdleHangUp] +
                      "\r\n\x1b[0m");
  // Idle seconds are kit seconds (18 ticks): a little shorter than real ones.
  EXPECT_GT(warnedAt, 265);
  EXPECT_LE(warnedAt, 271);
  EXPECT_GT(hungAt, 295);
  EXPECT_LE(hungAt, 301);
  EXPECT_EQ(world.port->dtrLog, "01");
}

TEST_F(DoorTest, EveryWaitStartsTheIdleTimeAfresh) {
  Start(1);
  // A key after 260 s of each wait never sees a warning.
  int64_t waitStart = clock.Now().millisOfDay;
  clock.onWait = [&] {
    if (clock.Now().millisOfDay - waitStart >= 260'000 && world.port->input.empty()) {
      world.port->Type("k");
    }
  };
  for (int i = 0; i < 3; ++i) {
    waitStart = clock.Now().millisOfDay;
    EXPECT_EQ(door.WaitKey(), "k");
  }
  EXPECT_EQ(Sent(), "");
}

TEST_F(DoorTest, WaitAcrossMidnightDoesNotTimeOut) {
  clock.Set(LocalTime{2026, 12, 31, (23 * 3600 + 58 * 60) * 1000LL});
  Start(1, "30");
  // The key comes four minutes later, in the new day.
  clock.onWait = [&] {
    if (clock.Now().day == 1 && clock.Now().millisOfDay >= 120'000 && world.port->input.empty()) {
      world.port->Type("k");
    }
  };
  EXPECT_EQ(door.WaitKey(), "k");
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(door.TimeLeft(), 26);
  EXPECT_EQ(StatusRow().substr(71, 9), " 26 Min. ");
}

// The local clock stepped back while the caller waits (a time server's
// correction, the autumn change of summer time) is no new day: neither the time
// limit nor the inactivity time-out ends the call, and the time left stays.
class ClockSetBackTest : public DoorTest, public ::testing::WithParamInterface<int64_t> {};

TEST_P(ClockSetBackTest, IsNoNewDay) {
  clock.Set(LocalTime{2026, 10, 25, (2 * 3600 + 50 * 60) * 1000LL});
  Start(1, "30");
  clock.After(1'000, [&] {  // a second into the wait
    LocalTime t = clock.Now();
    t.millisOfDay -= GetParam();
    clock.Set(t);
  });
  clock.After(2'000, [&] { world.port->Type("k"); });
  EXPECT_EQ(door.WaitKey(), "k");
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(door.TimeLeft(), 30);
  EXPECT_EQ(StatusRow().substr(71, 9), " 30 Min. ");
}

INSTANTIATE_TEST_SUITE_P(Door, ClockSetBackTest, ::testing::Values(1'000, 3'600'000));

TEST_F(DoorTest, FlushInputDropsWaitingKeys) {
  Start(1);
  world.port->Type("abc");
  world.console->PressChar('l');
  door.FlushInput();
  EXPECT_FALSE(door.KeyWaiting());
  EXPECT_EQ(door.GetKey(), "");
}

}  // namespace
}  // namespace doorkit::testing
