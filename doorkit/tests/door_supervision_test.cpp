/*
 * Drives a Door through its fake port, console and clock to check what the sysop sees and what
 * ends a call. A test starts the door, moves the clock or queues a sysop key, then calls something
 * like UpdateStatus, KeyWaiting or WaitKey, which is where the door acts on it. An ended call
 * shows as a thrown DoorExit. What the caller got is read with Sent, the sysop's rows with
 * SysopRow or StatusRow, and dtrLog tells whether the line was dropped: "01" for a drop, empty
 * when DTR was left alone.
 */
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "doorkit/program_frame.h"
#include "doorkit/tests/door_fixture.h"

namespace doorkit::testing {
namespace {

// Returns cells 72 to 80 of row 25 with their blanks, nine characters in all, so a test must match
// the padding too, as in " 30 Min. ".
std::string ClockField(Door& door) {
  const CellBuffer view = door.SysopView();
  std::string text;
  for (int c = 72; c <= 80; ++c) text.push_back(static_cast<char>(view.At(25, c).ch));
  return text;
}

// The status line is the sysop's: it stands over rows 24-25 of his console, and
// the caller's screen, which the local screen holds, keeps its own rows there.
TEST_F(DoorTest, StatusLineShowsTheCall) {
  Start(1, "30");
  const CellBuffer view = door.SysopView();
  EXPECT_EQ(SysopRow(24),
            messages[Msg::kStatusText] + std::string(80 - messages[Msg::kStatusText].size(), ' '));
  // substr counts from 0 and columns from 1: offset 1 is column 2, offset 54 is column 55.
  EXPECT_EQ(SysopRow(25).substr(1, 25), "John Smith of Springfield");
  EXPECT_EQ(SysopRow(25).substr(54, 9), "2400 Baud");
  // 64 is 0x40: background 4 in the high half of the attribute, foreground 0 in the low half.
  EXPECT_EQ(view.At(25, 1).attr, 64);
  EXPECT_EQ(view.At(24, 80).attr, 64);
  EXPECT_EQ(ClockField(door), " 30 Min. ");
  EXPECT_EQ(world.console->last.cells, view.cells);

  // The line end takes the caller from row 23 to row 24, the first row the status line covers. His
  // text must land in the local screen while the sysop's row 24 stays as it was.
  door.PrintText("\x1b[23;1Hprompt\r\ntyped");
  EXPECT_EQ(door.Screen().RowText(24).substr(0, 6), "typed ");
  EXPECT_EQ(door.Screen().RowText(25), std::string(80, ' '));
  EXPECT_EQ(SysopRow(24),
            messages[Msg::kStatusText] + std::string(80 - messages[Msg::kStatusText].size(), ' '));
  // The cursor follows the caller to row 24 even though the sysop sees status text there.
  EXPECT_EQ(door.SysopView().cursorRow, 24);
}

TEST_F(DoorTest, ClockCountsDownByTheMinute) {
  Start(1, "30");
  // A begun minute counts as a whole one: at 59 seconds 29:01 is left and the field still says 30,
  // at 61 seconds 28:59 is left and it says 29.
  clock.Advance(59'000);
  door.UpdateStatus(0);
  EXPECT_EQ(ClockField(door), " 30 Min. ");
  clock.Advance(2'000);
  door.UpdateStatus(0);
  EXPECT_EQ(ClockField(door), " 29 Min. ");
  EXPECT_EQ(door.TimeLeft(), 29);
}

TEST_F(DoorTest, SysopMovesTheClockByAMinute) {
  Start(1, "30");
  // Straight after the start a minute more must not look like a new day.
  world.console->PressAlt(kScanAltEquals);
  // The sysop's key is used up by the door and not reported as input for the program.
  EXPECT_FALSE(door.KeyWaiting());
  door.UpdateStatus(0);
  EXPECT_EQ(ClockField(door), " 31 Min. ");

  // Two minutes off 31 leave 29, and the 10 seconds that pass next do not finish another minute.
  // The caller is sent nothing for any of this.
  world.console->PressAlt(kScanAltMinus);
  world.console->PressAlt(kScanAltMinus);
  door.KeyWaiting();
  clock.Advance(10'000);
  door.UpdateStatus(0);
  EXPECT_EQ(ClockField(door), " 29 Min. ");
  EXPECT_EQ(Sent(), "");
}

TEST_F(DoorTest, SysopCannotMoveTheClockWhenNotAllowed) {
  options[Opt::kSysopTimeKeys] = 0;
  Start(1, "30");
  world.console->PressAlt(kScanAltEquals);
  door.KeyWaiting();
  EXPECT_EQ(ClockField(door), " 30 Min. ");
}

TEST_F(DoorTest, TwoMinuteWarningComesOnce) {
  // With one minute to go the warning is due during the start itself, so the start's output has to
  // be kept for Sent to find it.
  Start(1, "1", "1", /*keepOutput=*/true);
  const std::string warning = "\a\r\n" + messages[Msg::kTimeWarning] + "\r\n";
  std::string out = Sent();
  EXPECT_EQ(Count(out, messages[Msg::kTimeWarning]), 1);
  EXPECT_NE(out.find(warning), std::string::npos);
  // Three more minutes make four, 240 seconds. After 150 of them about 90 are left, below the
  // two-minute mark for a second time, and still only the "x" may go out.
  for (int i = 0; i < 3; ++i) world.console->PressAlt(kScanAltEquals);
  door.KeyWaiting();
  clock.Advance(150'000);  // under two minutes again
  door.PrintText("x");
  EXPECT_EQ(Sent(), "x");
}

TEST_F(DoorTest, TimeLimitEndsTheCall) {
  Start(1, "1");
  // At 58 seconds the one-minute call still runs. At 62 it is past its limit, and the next
  // UpdateStatus sends the message, drops the line and throws.
  clock.Advance(58'000);
  door.UpdateStatus(0);
  EXPECT_EQ(Sent(), "");
  clock.Advance(4'000);
  EXPECT_THROW(door.UpdateStatus(0), DoorExit);
  EXPECT_EQ(Sent(), "\a" + messages[Msg::kTimeExceeded] + "\x1b[0m");
  EXPECT_EQ(SysopRow(24).substr(69, 10), "Exceeded  ");
  EXPECT_EQ(world.port->dtrLog, "01");
  EXPECT_NE(StatusRow().find("  Returning to BBS..."), std::string::npos);
}

TEST_F(DoorTest, AltHHangsUpAndOtherAltKeysAreLost) {
  Start(1);
  // WaitKey has to pass over Alt-A and return the "z" behind it. An Alt key handed to the program
  // would come back first.
  world.console->PressAlt(30);  // Alt-A: no function, the key is gone
  world.console->PressChar('z');
  EXPECT_EQ(door.WaitKey(), "z");

  world.console->PressAlt(kScanAltR);  // harmless with option 12 at 0
  world.console->PressAlt(kScanAltH);
  EXPECT_THROW(door.KeyWaiting(), DoorExit);
  EXPECT_EQ(world.port->dtrLog, "01");
  EXPECT_EQ(Sent(), "\x1b[0m");
}

TEST_F(DoorTest, AltJRunsTheShellWithTheConsoleGivenBack) {
  door.SetShellAllowed(true);
  Start(1);
  world.console->PressAlt(kScanAltJ);
  door.KeyWaiting();
  // One suspend and one resume around the single shell run: the console is given up for the shell
  // and taken back after it, while the caller is told of both ends.
  EXPECT_EQ(world.shellRuns, 1);
  EXPECT_EQ(world.console->suspends, 1);
  EXPECT_EQ(world.console->resumes, 1);
  EXPECT_EQ(Sent(),
            "\r\n\r\nThe Sysop has shelled to DOS...\r\n"
            "\r\n\r\nThe Sysop has Returned from DOS, Thanks for Waiting!\r\n\r\n");
  EXPECT_EQ(door.Option(Opt::kShellDone), 1);
}

class FunctionKeyTest : public DoorTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(FunctionKeyTest, EndsTheCallInsideWaitKey) {
  Start(1);
  // The key comes while WaitKey is already waiting, so the 5.1 second bound shows that it wakes
  // the wait.
  clock.After(5'000, [&] { world.console->PressExtended(GetParam()); });
  EXPECT_THROW(door.WaitKey(), DoorExit);
  EXPECT_LT(SecondsSinceStart(), 5.1);
  EXPECT_EQ(world.port->dtrLog, "");  // neither key drops the line
  EXPECT_EQ(Sent(), "\x1b[0m");
}

TEST_P(FunctionKeyTest, EndsTheCallInsideDelayTicks) {
  Start(1);
  // Called at the door's waits. The test for an empty queue keeps a second key from being queued
  // behind one not yet read.
  clock.onWait = [&] {
    if (SecondsSinceStart() > 1 && world.console->keys.empty())
      world.console->PressExtended(GetParam());
  };
  // 1000 ticks are about 55 seconds (1000 / 18.2), so an end before 1.2 seconds means the delay
  // looks at the sysop's keys while it runs.
  EXPECT_THROW(door.DelayTicks(1000), DoorExit);
  EXPECT_LT(SecondsSinceStart(), 1.2);
}

INSTANTIATE_TEST_SUITE_P(Door, FunctionKeyTest, ::testing::Values(kScanF1, kScanF2));

TEST_F(DoorTest, DelayTicksWaitsTheTicks) {
  Start(1);
  // A negative count waits as long as the positive one: 36 / 18.2 is 1.98 seconds. The tolerance
  // is just over one tick, 0.055 seconds.
  door.DelayTicks(-36);
  EXPECT_NEAR(SecondsSinceStart(), 36 / 18.2, 0.06);
}

TEST_F(DoorTest, CarrierLossEndsTheCall) {
  Start(1);
  bool shown = false;
  clock.After(3'000, [&] { world.port->carrierLost = true; });
  // Looks at the status row at each wait and remembers one sighting, since the message is meant to
  // stand while the door waits, before the exception.
  clock.onWait = [&] {
    shown = shown || StatusRow().find("No Carrier, Communication Lost.") != std::string::npos;
  };
  EXPECT_THROW(door.WaitKey(), DoorExit);
  EXPECT_TRUE(shown);
  EXPECT_EQ(world.port->dtrLog, "");
  // Carrier goes at 3 seconds and the call ends 18 ticks later, at about 3.99. DTR is not touched,
  // as the line is already gone.
  EXPECT_NEAR(SecondsSinceStart(), 3 + 18 / 18.2, 0.1);
  EXPECT_TRUE(door.CarrierLost());
}

class HangupSignalTest : public DoorTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The signal's mark belongs to the process and not to one door. Left set, it would end the call
  // of the next test run in the same process.
  void TearDown() override { ClearHangupSignalForTests(); }
};

TEST_P(HangupSignalTest, EndsTheCallBetweenTwoSteps) {
  // Must come before the raise: without a handler SIGHUP ends the whole test program.
  InstallSignalHandlers();
  // The parameter is the port text, "0" for local mode and "1" for a line, so the signal is tried
  // on both.
  Start(1, "30", GetParam());
  std::raise(SIGHUP);
  EXPECT_THROW(door.WaitKey(), DoorExit);
  EXPECT_LT(SecondsSinceStart(), 2);  // not the inactivity time-out
  EXPECT_EQ(world.port->dtrLog, "");
}

INSTANTIATE_TEST_SUITE_P(Door, HangupSignalTest, ::testing::Values("0", "1"));

TEST_F(DoorTest, LocalModeTouchesNoPort) {
  Start(1, "30", "0");
  EXPECT_TRUE(door.Local());
  EXPECT_EQ(world.portNumberAsked, 0);
  EXPECT_FALSE(world.port->open);
  EXPECT_EQ(StatusRow().substr(54, 10), "Local Mode");

  // HangUp in local mode shows its message but has no DTR to drop, and it returns. The exception
  // comes from ExitDoor further down, which also blanks the screen and homes the cursor.
  door.HangUp();
  EXPECT_NE(StatusRow().find(" Hanging Up..."), std::string::npos);
  EXPECT_EQ(world.port->dtrLog, "");

  door.PrintText("hello");
  EXPECT_THROW(door.ExitDoor(), DoorExit);
  EXPECT_EQ(door.Screen().RowText(1), std::string(80, ' '));
  EXPECT_EQ(StatusRow(), std::string(80, ' '));
  EXPECT_EQ(door.Screen().Row(), 1);
  EXPECT_EQ(door.Screen().Col(), 1);
  EXPECT_EQ(world.port->output, "");
}

TEST_F(DoorTest, ShutdownClosesThePortOnce) {
  Start(1);
  EXPECT_TRUE(world.port->open);
  door.Shutdown();
  // The second call must find nothing left to do: one more suspend would make the count 2.
  door.Shutdown();
  EXPECT_FALSE(world.port->open);
  EXPECT_EQ(world.console->suspends, 1);
}

// Whoever sits at a local door's standard input has the sysop's keys: the shell
// is there only when the sysop turned it on, in local mode as on a line.
TEST(SysopShell, AltJDoesNothingUnlessTheShellIsTurnedOn) {
  struct Case {
    const char* port;
    bool allowed;
  } cases[] = {{"0", false}, {"1", false}, {"0", true}, {"1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("port ") + c.port + (c.allowed ? ", shell on" : ", shell off"));
    FakeWorld world;
    Door door(world.MakePlatform());
    // Set ahead of InitDoor, as the other shell tests set it ahead of Start.
    door.SetShellAllowed(c.allowed);
    KitMessages messages = TestMessages();
    messages[Msg::kPortText] = c.port;
    int portMode = 0;
    door.InitDoor(messages, TestOptions(), portMode, 2, 0);
    // Throws away what the start sent, so that "shelled" can only come from Alt-J.
    world.port->TakeOutput();
    world.console->PressAlt(kScanAltJ);
    door.KeyWaiting();
    EXPECT_EQ(world.shellRuns, c.allowed ? 1 : 0);
    // The caller is told only where there is one: port "0" with the shell on runs the shell and
    // sends nothing to the port.
    EXPECT_EQ(world.port->TakeOutput().find("shelled") != std::string::npos,
              c.allowed && std::string(c.port) == "1");
    EXPECT_FALSE(door.TakeShellReturn() && !c.allowed);
  }
}

// The other program is started with the caller's line and the console given
// back; when it cannot be, this program carries on with both as they were.
TEST_F(DoorTest, AnExecThatFailsTakesTheLineAndTheConsoleBack) {
  Start(1);
  // The process id in the name keeps two test runs at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("door-exec-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Executable, but no program the system can start.
  std::ofstream(dir / "garbled") << "not a program\n";
  chmod((dir / "garbled").c_str(), 0755);
  // Gets no chmod, and a stream creates its files without execute permission: this one is found
  // but cannot be run.
  std::ofstream(dir / "unmarked") << "#!/bin/sh\n";
  char arg0[] = "quintara", arg1[] = "node1.cfg";
  // exec takes an argument list that ends in a null pointer.
  char* argv[] = {arg0, arg1, nullptr};
  const std::string programDir = dir.string() + "/";

  EXPECT_EQ(ExecInPlace(door, programDir, "missing", argv), ExecFailure::kMissing);
  EXPECT_EQ(ExecInPlace(door, programDir, "unmarked", argv), ExecFailure::kNotStarted);
  EXPECT_EQ(world.port->releases, 0);  // nothing to start: the line was never given up
  EXPECT_EQ(world.console->suspends, 0);

  // This file passes the checks made beforehand, so the line and the console are given up before
  // the start fails. Both counts are therefore 1, and the port must be open and working again
  // afterwards.
  EXPECT_EQ(ExecInPlace(door, programDir, "garbled", argv), ExecFailure::kNotStarted);
  EXPECT_EQ(world.port->releases, 1);
  EXPECT_FALSE(world.port->released);
  EXPECT_TRUE(world.port->open);
  EXPECT_EQ(world.console->suspends, 1);
  EXPECT_EQ(world.console->resumes, 1);
  door.PrintText("still here");
  EXPECT_EQ(Sent(), "still here");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace doorkit::testing
