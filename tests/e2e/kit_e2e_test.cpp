// The kit's behaviour as a caller and a sysop meet it, through the real QUINTARA.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "game/byte_codec.h"
#include "game/who.h"
#include "tests/e2e/pty_support.h"

namespace e2e {
namespace {

constexpr Millis kSecond(1000);

TEST(PtyHarness, ShowsWhatTheProgramDrawsAndItsExitCode) {
  SpawnOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", "printf '\\033[2;5H\\033[1;31mhi'; read x; exit 3"};
  PtyProcess p(o);
  ASSERT_TRUE(p.WaitForText("hi", 5 * kSecond));
  EXPECT_EQ(p.RowText(2).substr(4, 2), "hi");
  EXPECT_EQ(p.Cell(2, 5).attr, 0x0c);  // bright red on black
  p.Write("\n");
  EXPECT_EQ(p.WaitExit(5 * kSecond), 3);
}

// A door directory with QUINTARA; tests skip while it is not built.
class KitE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dir_.InstallPrograms()) GTEST_SKIP() << "quintara is not built yet";
  }
  // QUINTARA with a DOOR.SYS caller; the caller on the pty's standard I/O.
  SpawnOptions WithCaller(const DoorSysCaller& caller) {
    dir_.Write("door.sys", DoorSysText(caller));
    dir_.WriteConfig("node1.cfg", dir_.PathOf("door.sys"));
    return dir_.Quintara("node1.cfg");
  }
  DoorDir dir_;
};

TEST_F(KitE2E, MissingDropFileGivesTheErrorLineOnceAndExitCodeTwo) {
  dir_.WriteConfig("node1.cfg", dir_.PathOf("DOOR.SYS"));
  PtyProcess p(dir_.Quintara("NODE1.CFG"));
  const std::string line = "ERROR: DOOR.SYS not found.";
  EXPECT_TRUE(p.WaitForOutput(line, 5 * kSecond)) << p.Output();
  EXPECT_EQ(p.WaitExit(5 * kSecond), 2);
  // Standard error is the same terminal here: the line comes once.
  EXPECT_EQ(p.Output().find(line), p.Output().rfind(line));
}

TEST_F(KitE2E, CallerWithoutAnsiIsRefusedAndTheSysopSeesTheStatusLine) {
  PtyLine line;  // the caller on a serial device; the sysop's console on `p`
  DoorSysCaller caller;
  caller.graphics = "NG";
  caller.name = "ARTHUR DENT";
  caller.minutes = 30;
  SpawnOptions o = WithCaller(caller);
  o.env.push_back({"QUINTARA_COM1", line.SlavePath()});
  o.sysopConsole = true;
  PtyProcess sysop(o);
  EXPECT_TRUE(line.WaitForText("Sorry, you need ANSI capabilities to run this door.", 5 * kSecond))
      << line.Output();
  // The refusal comes before QUINTARA adds the town to the status line.
  EXPECT_TRUE(sysop.WaitForText(" Arthur Dent ", 5 * kSecond)) << sysop.ScreenText();
  EXPECT_TRUE(sysop.WaitForText("38400 Baud", kSecond)) << sysop.ScreenText();
  EXPECT_TRUE(sysop.WaitForText(" 30 Min.", kSecond)) << sysop.ScreenText();
  line.Write("x\r");
  EXPECT_EQ(sysop.WaitExit(5 * kSecond), 0);
}

TEST_F(KitE2E, LocalModeStatusLineShowsLocalModeAndTheDoorsOwnText) {
  dir_.WriteConfig("node1.cfg", "");
  SpawnOptions o = dir_.Quintara("node1.cfg");
  o.sysopConsole = true;
  o.term = "pcansi";
  PtyProcess sysop(o);
  EXPECT_TRUE(sysop.WaitForText("Unknown of Nowhere", 5 * kSecond)) << sysop.ScreenText();
  EXPECT_TRUE(sysop.WaitForText("Local Mode", kSecond)) << sysop.ScreenText();
  // The door's own status line from the first paint: the kit's, with its chat
  // key, never shows.
  EXPECT_TRUE(sysop.WaitForText("Quintara Version 1.0", kSecond)) << sysop.ScreenText();
  EXPECT_EQ(sysop.Output().find("F10"), std::string::npos);
  sysop.Write("\x1bOP");  // F1
  EXPECT_EQ(sysop.WaitExit(5 * kSecond), 0);
}

// The sysop's keys end a call on a serial line; the terminal's spellings of F1
// and F2 and ESC h for Alt-H.
TEST_F(KitE2E, SysopKeysEndTheCall) {
  struct {
    const char* name;
    const char* keys;
    const char* term;
  } cases[] = {
      {"F1 as ESC O P", "\x1bOP", "pcansi"},
      {"F1 as ESC [ 11 ~", "\x1b[11~", "pcansi"},
      {"F2", "\x1bOQ", "pcansi"},
      {"Alt-H", "\x1bh", "pcansi"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    PtyLine line;
    SpawnOptions o = WithCaller({});
    o.env.push_back({"QUINTARA_COM1", line.SlavePath()});
    o.term = k.term;
    o.sysopConsole = true;
    PtyProcess sysop(o);
    ASSERT_TRUE(sysop.WaitForText("John Caller of Springfield", 5 * kSecond)) << sysop.ScreenText();
    sysop.Pump(Millis(300));
    sysop.Write(k.keys);
    EXPECT_EQ(sysop.WaitExit(5 * kSecond), 0);
  }
}

TEST_F(KitE2E, CallerOnStdioHangingUpEndsTheProgramWithinTwoSeconds) {
  PtyProcess caller(WithCaller({}));
  ASSERT_TRUE(caller.WaitForText("Version 1.0", 5 * kSecond)) << caller.ScreenText();
  // Still waiting for the caller's key: only the hang-up can end it now.
  EXPECT_EQ(caller.WaitExit(Millis(300)), std::nullopt);
  caller.Hangup();
  EXPECT_EQ(caller.WaitExit(2 * kSecond), 0);
}

// A caller's terminal that stops reading while the door has screens to send:
// with one minute left the door is off the node by the time limit, not held in
// a write (time runs 10 times as fast: 70 s are 7 real ones).
TEST_F(KitE2E, ACallerWhoStopsReadingIsOffTheNodeWithinSeventySeconds) {
  const auto env = FakeTimeEnv("2026-12-31 12:00:00", 10);
  if (env.empty()) GTEST_SKIP() << "libfaketime is not installed";
  DoorSysCaller c;
  c.minutes = 1;
  SpawnOptions o = WithCaller(c);
  o.env.insert(o.env.end(), env.begin(), env.end());
  PtyProcess caller(o);
  // The prompt comes after the opening screen's flush of typed-ahead keys.
  ASSERT_TRUE(caller.WaitForText("Press Any Key to Continue", 5 * kSecond)) << caller.ScreenText();
  // Keys that each draw a screen, typed ahead; from now on nothing is read.
  std::string keys = " ";
  for (int i = 0; i < 400; ++i) keys += "W ";
  caller.Write(keys);
  const auto start = std::chrono::steady_clock::now();
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() - start < 8 * kSecond) {
    std::ifstream stat("/proc/" + std::to_string(caller.Pid()) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    ended = !stat || state == "Z";
    if (!ended) std::this_thread::sleep_for(Millis(100));
  }
  EXPECT_TRUE(ended) << "still on the node after 80 seconds of its time";
  // By the door's own end (not a signal or an abort), so who.on says so.
  EXPECT_EQ(caller.WaitExit(5 * kSecond), 0);
  const std::string who = dir_.Read("who.on");
  ASSERT_GE(who.size(), game::kWhoRecordSize);
  std::array<uint8_t, game::kWhoRecordSize> record{};
  std::copy_n(who.begin(), record.size(), record.begin());
  EXPECT_EQ(game::Unpadded(game::DecodeWho(record).name), game::kWhoLeft);
}

// A local-mode door whose sysop closed his terminal, or a system going down:
// SIGHUP and SIGTERM end it at every prompt, not at its time limit.
TEST_F(KitE2E, HangUpAndTerminationEndALocalDoorAtEveryPrompt) {
  dir_.WriteConfig("local.cfg", "");
  struct Prompt {
    const char* keys;  // from the opening screen
    const char* shows;
  } prompts[] = {
      {"", "Press Any Key"},
      {" ", "Your Command"},
      {" J", "Press any key"},
      {" T", "Enter which game"},
      {" C", "2, or 3 player game"},
      {" W", "Press any key"},
      {" S", "Send Message To Which Node"},
      {" I", "More Y/n?"},
      {" V", "Press Enter"},
  };
  for (const Prompt& prompt : prompts) {
    for (int sig : {SIGHUP, SIGTERM}) {
      SCOPED_TRACE(std::string("keys \"") + prompt.keys + "\", signal " + std::to_string(sig));
      PtyProcess p(dir_.Quintara("local.cfg"));
      ASSERT_TRUE(p.WaitForText("Press Any Key", 5 * kSecond)) << p.ScreenText();
      for (const char* k = prompt.keys; *k != '\0'; ++k) {
        p.Write(std::string(1, *k));
        // The menu's key only once the menu is up: a key typed ahead of it may be
        // flushed with the opening screen's, on a loaded machine.
        if (*k == ' ') {
          ASSERT_TRUE(p.WaitForText("Your Command", 5 * kSecond)) << p.ScreenText();
        }
      }
      EXPECT_TRUE(p.WaitForText(prompt.shows, 5 * kSecond)) << p.ScreenText();
      kill(p.Pid(), sig);
      // At once (about 0.1 s); the bound leaves room for a machine under load.
      EXPECT_EQ(p.WaitExit(5 * kSecond), 0);
    }
  }
}

// Time runs 100 times as fast under libfaketime: 271 idle seconds are 2.7 real ones.
class KitE2ETimed : public KitE2E {
 protected:
  void SetUp() override {
    KitE2E::SetUp();
    if (IsSkipped()) return;
    env_ = FakeTimeEnv("2026-12-31 12:00:00", 100);
    if (env_.empty()) GTEST_SKIP() << "libfaketime is not installed";
  }
  SpawnOptions Timed(const DoorSysCaller& caller) {
    SpawnOptions o = WithCaller(caller);
    o.env.insert(o.env.end(), env_.begin(), env_.end());
    return o;
  }
  std::vector<std::pair<std::string, std::string>> env_;
};

TEST_F(KitE2ETimed, InactivityWarnsThenHangsUp) {
  PtyProcess caller(Timed({}));
  ASSERT_TRUE(caller.WaitForText("Version 1.0", 5 * kSecond)) << caller.ScreenText();
  const size_t mark = caller.Output().size();
  EXPECT_TRUE(caller.WaitForOutput("**** Warning - User inactivity timeout in 30 seconds.",
                                   10 * kSecond, mark));
  EXPECT_TRUE(
      caller.WaitForOutput("**** User inactivity timeout, Hanging Up...", 10 * kSecond, mark));
  EXPECT_EQ(caller.WaitExit(5 * kSecond), 0);
}

TEST_F(KitE2ETimed, TwoMinuteWarningThenTheTimeLimit) {
  DoorSysCaller c;
  c.minutes = 3;
  PtyProcess caller(Timed(c));
  ASSERT_TRUE(caller.WaitForText("Version 1.0", 5 * kSecond)) << caller.ScreenText();
  // Keys now and then, so that inactivity never ends the call first.
  bool warned = false, limited = false;
  for (int i = 0; i < 40 && !limited; ++i) {
    caller.Write(" ");
    caller.Pump(Millis(250));
    warned =
        warned || caller.Output().find("**** Warning: Less than 2 minutes remaining this call.") !=
                      std::string::npos;
    limited = caller.Output().find("**** Time Limit Exceeded. Call Back Tomorrow ****") !=
              std::string::npos;
  }
  EXPECT_TRUE(warned);
  EXPECT_TRUE(limited);
  EXPECT_EQ(caller.WaitExit(5 * kSecond), 0);
}

}  // namespace
}  // namespace e2e
