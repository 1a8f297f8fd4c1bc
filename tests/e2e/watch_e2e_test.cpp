// The sysop watching a node: a headless caller on one pty, `quintara --watch` on
// another, both read through the kit's interpreter; the watcher's screen is the
// caller's, and the sysop keys pressed at the watcher act on the call.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "game/board.h"
#include "game/game_record.h"
#include "game/who.h"
#include "doorkit/platform/watch_socket.h"
#include "doorkit/platform/watch_wire.h"
#include "game/testing/seated_game.h"
#include "tests/e2e/pty_support.h"

namespace {

using e2e::Millis;

constexpr Millis kScreenWait{10000};
// What the watcher shows follows the caller's screen this fast.
constexpr Millis kFollowWait{500};

class WatchE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dir_.InstallPrograms()) GTEST_SKIP() << "quintara is not built";
    if (!dir_.Exists("board1.dat")) dir_.Write("board1.dat", game::GenerateNeighbourFile());
    e2e::DoorSysCaller caller;
    caller.name = "ANN SMITH";
    caller.minutes = 30;
    dir_.AddCaller(1, caller);
  }

  std::unique_ptr<e2e::PtyProcess> Caller() {
    auto p = std::make_unique<e2e::PtyProcess>(dir_.Quintara("node1.cfg"));
    EXPECT_TRUE(p->WaitForText("Press Any Key to Continue", kScreenWait)) << p->ScreenText();
    return p;
  }

  std::unique_ptr<e2e::PtyProcess> Watcher(const std::string& option = "--watch=1") {
    e2e::SpawnOptions o;
    o.program = dir_.PathOf("quintara");
    o.args = {option};
    o.workDir = dir_.Path();
    o.sysopConsole = true;
    return std::make_unique<e2e::PtyProcess>(o);
  }

  // Where the two screens first differ in rows 1-23, or empty.
  static std::string Difference(const e2e::PtyTerminal& a, const e2e::PtyTerminal& b) {
    for (int row = 1; row <= 23; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const doorkit::Cell x = a.Cell(row, col), y = b.Cell(row, col);
        if (!doorkit::SeenAlike(x, y)) {
          return "row " + std::to_string(row) + " col " + std::to_string(col) + ": caller '" +
                 std::string(1, static_cast<char>(x.ch)) + "'/" + std::to_string(x.attr) +
                 ", watcher '" + std::string(1, static_cast<char>(y.ch)) + "'/" +
                 std::to_string(y.attr);
        }
      }
    }
    return {};
  }

  // The watcher shows the caller's screen, cell for cell, within kFollowWait of
  // the caller having it.
  static ::testing::AssertionResult Follows(e2e::PtyProcess& caller, e2e::PtyProcess& watcher) {
    caller.Pump(Millis(150));  // the caller's screen settles: the step is over
    const auto end = std::chrono::steady_clock::now() + kFollowWait;
    std::string diff;
    for (;;) {
      watcher.Pump(Millis(20));
      diff = Difference(caller, watcher);
      if (diff.empty()) return ::testing::AssertionSuccess();
      if (std::chrono::steady_clock::now() >= end) break;
    }
    return ::testing::AssertionFailure() << diff << "\ncaller:\n"
                                         << caller.ScreenText() << "\nwatcher:\n"
                                         << watcher.ScreenText();
  }

  static bool AtMenu(e2e::PtyProcess& p) {
    const auto end = std::chrono::steady_clock::now() + kScreenWait;
    while (p.RowText(23).find("Your Command >") == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end || p.HungUp()) return false;
      p.Pump(Millis(50));
    }
    return true;
  }

  void WriteGame() {
    const game::GameRecord r = game::testing::SeatedGame("Ann Smith", "Bob Jones");
    const game::GameBytes b = game::Encode(r);
    dir_.Write("quintara.dat", std::string(b.begin(), b.end()));
  }

  e2e::DoorDir dir_;
};

TEST_F(WatchE2e, TheWatcherShowsTheCallersScreenAtEveryStep) {
  WriteGame();
  if (!dir_.Exists("pcquin")) GTEST_SKIP() << "pcquin is not built";
  dir_.Write("zeldrik.ans", "\x1b[2JZELDRIK'S RECORD\r\n");
  auto caller = Caller();
  auto watcher = Watcher();
  // Joining mid-call: the whole current screen first.
  EXPECT_TRUE(Follows(*caller, *watcher)) << "title";
  // The status line below the caller's rows, on the watcher only.
  EXPECT_TRUE(watcher->WaitForText("Ann Smith of Springfield", kScreenWait))
      << watcher->ScreenText();
  EXPECT_TRUE(watcher->WaitForText(" 30 Min.", kScreenWait)) << watcher->ScreenText();

  caller->Write(" ");
  ASSERT_TRUE(AtMenu(*caller)) << caller->ScreenText();
  EXPECT_TRUE(Follows(*caller, *watcher)) << "menu";

  caller->Write("t");
  ASSERT_TRUE(caller->WaitForText("Enter which game?", kScreenWait));
  caller->Write("1\r");
  ASSERT_TRUE(caller->WaitForText("Last Move: NONE", kScreenWait)) << caller->ScreenText();
  EXPECT_TRUE(Follows(*caller, *watcher)) << "game screen";

  caller->Write("t1\r3\r");
  ASSERT_TRUE(caller->WaitForText("Ann Smith moved 1 to 3", kScreenWait)) << caller->ScreenText();
  EXPECT_TRUE(Follows(*caller, *watcher)) << "a move";

  caller->Write("q");
  ASSERT_TRUE(AtMenu(*caller)) << caller->ScreenText();
  // To Zeldrik and back: the node's socket is made again by each program, and
  // the watcher keeps watching.
  caller->Write("p");
  ASSERT_TRUE(caller->WaitForText("So, shall we play?  Y/n", kScreenWait)) << caller->ScreenText();
  caller->Pump(Millis(500));
  EXPECT_TRUE(Follows(*caller, *watcher)) << "PCQUIN's greeting";
  caller->Write("y");
  // The greeting's screen is gone once the board's prompt is there.
  ASSERT_TRUE(caller->WaitForText("Your Command >", kScreenWait)) << caller->ScreenText();
  caller->Pump(Millis(300));
  caller->Pump(Millis(500));
  EXPECT_TRUE(Follows(*caller, *watcher)) << "PCQUIN's board";
  // And back to QUINTARA's menu, still watched.
  caller->Write("q");
  ASSERT_TRUE(caller->WaitForText("ZELDRIK'S RECORD", kScreenWait)) << caller->ScreenText();
  caller->Write("\r");
  ASSERT_TRUE(AtMenu(*caller)) << caller->ScreenText();
  EXPECT_TRUE(Follows(*caller, *watcher)) << "QUINTARA's menu again";

  watcher->Write("q");
  EXPECT_TRUE(watcher->WaitForOutput("Stopped watching node 1.", kScreenWait));
  EXPECT_EQ(watcher->WaitExit(kScreenWait), 0);
  // Leaving the watch changed nothing: the caller plays on.
  EXPECT_FALSE(caller->WaitExit(Millis(200)).has_value());
}

TEST_F(WatchE2e, ChatTimeKeysAndHangUpFromTheWatcherActOnTheCall) {
  auto caller = Caller();
  caller->Write(" ");
  ASSERT_TRUE(AtMenu(*caller));
  auto watcher = Watcher();
  ASSERT_TRUE(watcher->WaitForText(" 30 Min.", kScreenWait)) << watcher->ScreenText();

  // Alt-minus twice and Alt-equals once: a minute less.
  watcher->Write("\x1b-");
  watcher->Pump(Millis(100));
  watcher->Write("\x1b-");
  watcher->Pump(Millis(100));
  watcher->Write("\x1b=");
  EXPECT_TRUE(watcher->WaitForText(" 29 Min.", kScreenWait)) << watcher->ScreenText();

  // F10: the caller reads what a local sysop's chat shows him.
  watcher->Write("\x1b[21~");
  ASSERT_TRUE(caller->WaitForText("Sysop Chat Mode Entered...", kScreenWait))
      << caller->ScreenText();
  ASSERT_TRUE(caller->WaitForText("Hello Ann Smith, this is the Sysop.", kScreenWait));
  watcher->Pump(Millis(200));
  watcher->Write("Hi Ann\r");
  EXPECT_TRUE(caller->WaitForText("Hi Ann", kScreenWait)) << caller->ScreenText();
  caller->Write("hello sysop\r");
  EXPECT_TRUE(watcher->WaitForText("hello sysop", kScreenWait)) << watcher->ScreenText();
  EXPECT_TRUE(Follows(*caller, *watcher)) << "chat";
  // ESC ends the chat (it does not leave the watch) and the menu comes back.
  watcher->Write("\x1b");
  ASSERT_TRUE(caller->WaitForText("Your Command >", kScreenWait)) << caller->ScreenText();
  EXPECT_TRUE(AtMenu(*caller)) << caller->ScreenText();
  EXPECT_TRUE(Follows(*caller, *watcher)) << "after the chat";

  // Alt-H: the call ends, and the node is marked as left in who.on.
  watcher->Write("\x1bh");
  EXPECT_EQ(caller->WaitExit(kScreenWait), 0);
  EXPECT_TRUE(watcher->WaitForOutput("The call on node 1 has ended.", kScreenWait));
  EXPECT_EQ(watcher->WaitExit(kScreenWait), 0);
  const std::string who = dir_.Read("who.on");
  ASSERT_GE(who.size(), static_cast<size_t>(game::kWhoRecordSize));
  std::array<uint8_t, game::kWhoRecordSize> record{};
  std::copy_n(who.begin(), game::kWhoRecordSize, record.begin());
  const game::WhoRecord r = game::DecodeWho(record);
  EXPECT_EQ(r.name, game::kWhoLeft);
  EXPECT_FALSE(dir_.Exists("1watch.sock"));
}

// The list names the nodes whose door answers; a door killed outright leaves its
// socket behind, which the list passes over and the node's next door replaces.
TEST_F(WatchE2e, TheListShowsLiveNodesAndAKilledDoorsSocketIsReplaced) {
  {
    auto caller = Caller();
    ASSERT_TRUE(dir_.Exists("1watch.sock"));
    auto watcher = Watcher();
    EXPECT_TRUE(Follows(*caller, *watcher));
    kill(caller->Pid(), SIGKILL);
    caller->WaitExit(kScreenWait);
    // Told at once, not after the wait for a program taking the node over.
    EXPECT_TRUE(watcher->WaitForOutput("The call on node 1 has ended.", Millis(5000)));
  }
  ASSERT_TRUE(dir_.Exists("1watch.sock"));
  {
    auto list = Watcher("--watch");
    EXPECT_TRUE(list->WaitForOutput("No node has a caller in the door now.", kScreenWait))
        << list->Output();
    EXPECT_EQ(list->WaitExit(kScreenWait), 0);
  }
  auto caller = Caller();
  caller->Write(" ");
  ASSERT_TRUE(AtMenu(*caller));
  auto list = Watcher("--watch");
  ASSERT_TRUE(list->WaitForOutput("Watch which node", kScreenWait)) << list->Output();
  const std::string listing = list->Output();
  EXPECT_NE(listing.find("1     Ann Smith             Main Menu"), std::string::npos) << listing;
  list->Write("1\r");
  EXPECT_TRUE(Follows(*caller, *list)) << "watching the chosen node";
  list->Write("\x1b");
  EXPECT_TRUE(list->WaitForOutput("Stopped watching node 1.", kScreenWait));
}

// A watcher that connects and then reads nothing: the caller is served as ever.
TEST_F(WatchE2e, AWatcherThatStopsReadingNeverHoldsTheCaller) {
  auto caller = Caller();
  doorkit::watch::SocketPlace place(dir_.Path(), doorkit::watch::SocketName("1"));
  const int stalled = place.Connect();
  ASSERT_GE(stalled, 0);
  const std::string hello =
      doorkit::watch::EncodeFrame(doorkit::watch::FrameType::kHello, doorkit::watch::EncodeHello());
  ASSERT_EQ(send(stalled, hello.data(), hello.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(hello.size()));
  caller->Write(" ");
  ASSERT_TRUE(AtMenu(*caller));
  // Screen after screen, far more than a socket's buffer holds.
  WriteGame();
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    caller->Write("t1\r");
    ASSERT_TRUE(caller->WaitForText("Last Move: NONE", kScreenWait)) << caller->ScreenText();
    caller->Write("q");
    ASSERT_TRUE(AtMenu(*caller)) << caller->ScreenText();
  }
  close(stalled);
}

// Another user cannot watch: the socket's mode keeps him out, and where a sysop
// opened it up, the door refuses him by his credentials.
TEST_F(WatchE2e, AnotherUsersWatcherIsRefused) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run a watcher as nobody";
  }
  auto caller = Caller();
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  struct Case {
    const char* name;
    mode_t socketMode;
    const char* told;
  } cases[] = {
      {"the socket as the door made it", 0600, "permission denied"},
      {"a socket anybody may open", 0666, "Only the door's own user or root may watch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chmod(dir_.PathOf("1watch.sock").c_str(), c.socketMode), 0);
    e2e::SpawnOptions o;
    o.program = "/usr/bin/setpriv";
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", dir_.PathOf("quintara"),
              "--watch=1"};
    o.workDir = "/";
    e2e::PtyProcess nobody(o);
    EXPECT_TRUE(nobody.WaitForOutput(c.told, kScreenWait)) << nobody.Output();
    EXPECT_EQ(nobody.WaitExit(kScreenWait), 1);
  }
  // The caller noticed nothing.
  caller->Write(" ");
  EXPECT_TRUE(AtMenu(*caller)) << caller->ScreenText();
}

}  // namespace
