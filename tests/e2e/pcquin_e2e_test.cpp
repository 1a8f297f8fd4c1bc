// QUINTARA and PCQUIN end to end: a caller on a pty goes from QUINTARA's menu to
// Zeldrik and back, the two programs replacing each other in one process.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/node_messages.h"
#include "opponent/zeldrik_move.h"
#include "tests/e2e/pty_support.h"

namespace {

using e2e::Millis;

constexpr Millis kScreenWait{10000};

class PcquinE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dir_.InstallPrograms()) GTEST_SKIP() << "quintara is not built";
    if (!dir_.Exists("pcquin")) GTEST_SKIP() << "pcquin is not built";
    if (!dir_.Exists("board1.dat")) dir_.Write("board1.dat", game::GenerateNeighbourFile());
    table_ = game::NeighbourTable::Parse(game::GenerateNeighbourFile(), nullptr);
    ASSERT_TRUE(table_);
    AddCaller(1, "ANN SMITH", 45);
  }

  void AddCaller(int node, const std::string& name, int minutes) {
    e2e::DoorSysCaller caller;
    caller.name = name;
    caller.minutes = minutes;
    dir_.AddCaller(node, caller);
  }

  // QUINTARA on a pty, its clock 10 times as fast when libfaketime is there (the
  // 18-tick pauses of Zeldrik's turns then take a tenth of a second).
  std::unique_ptr<e2e::PtyProcess> Start(int speed = 10) {
    e2e::SpawnOptions o = dir_.Quintara("node1.cfg");
    for (auto& e : e2e::FakeTimeEnv("2026-12-31 12:00:00", speed)) o.env.push_back(e);
    return std::make_unique<e2e::PtyProcess>(o);
  }

  // Keys sent, then the output from here on is what Got looks at.
  void Send(e2e::PtyProcess& p, std::string_view keys) {
    mark_ = p.Output().size();
    p.Write(keys);
  }
  bool Got(e2e::PtyProcess& p, std::string_view text, Millis wait = kScreenWait) {
    return p.WaitForOutput(text, wait, mark_);
  }
  // The first of `texts` to arrive since the mark; -1 when none came in time.
  int FirstOf(e2e::PtyProcess& p, const std::vector<std::string>& texts) {
    const auto end = std::chrono::steady_clock::now() + kScreenWait;
    for (;;) {
      size_t best = std::string::npos;
      int which = -1;
      for (size_t i = 0; i < texts.size(); ++i) {
        const size_t at = p.Output().find(texts[i], mark_);
        if (at < best) best = at, which = static_cast<int>(i);
      }
      if (which >= 0 || std::chrono::steady_clock::now() >= end || p.HungUp()) return which;
      p.Pump(Millis(50));
    }
  }

  // QUINTARA's menu prompt on row 23 (a redraw sends only the cells that change,
  // so the screen tells, not the bytes).
  bool AtMenu(e2e::PtyProcess& p) {
    const auto end = std::chrono::steady_clock::now() + kScreenWait;
    while (p.RowText(23).find("Your Command >") == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end || p.HungUp()) return false;
      p.Pump(Millis(50));
    }
    return true;
  }

  // Through the title screen to the menu, then P to Zeldrik's question.
  void ToGreeting(e2e::PtyProcess& p) {
    ASSERT_TRUE(p.WaitForText("Press Any Key to Continue", kScreenWait)) << p.ScreenText();
    Send(p, " ");
    ASSERT_TRUE(AtMenu(p)) << p.ScreenText();
    Send(p, "p");
    ASSERT_TRUE(Got(p, "STAND BY.....Waking Up Zeldrik")) << p.ScreenText();
    ASSERT_TRUE(Got(p, "So, shall we play?  Y/n ")) << p.ScreenText();
    // The question is followed by a flush of typed-ahead keys: an answer sent
    // before it would be thrown away, as a real caller's would.
    p.Pump(Millis(500));
  }

  // The opening style the game was dealt: the who.on entry PCQUIN wrote at the
  // game's start holds the same clock reading, in rounded seconds.
  int DealtStyle() {
    const std::string who = dir_.Read("who.on");
    EXPECT_GE(who.size(), 53u);
    int32_t seconds = 0;
    std::memcpy(&seconds, who.data() + 49, 4);
    return seconds % 10 / 2 + 1;
  }

  // The text after "Last Move: " on row 20.
  std::string LastMove(e2e::PtyProcess& p) {
    const std::string row = p.RowText(20);
    const size_t at = row.find("Last Move: ");
    if (at == std::string::npos) return "";
    std::string text = row.substr(at + 11);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  e2e::DoorDir dir_;
  std::optional<game::NeighbourTable> table_;
  size_t mark_ = 0;
};

// The opening style comes from the clock at the game's start: each style is
// dealt by the seconds it is meant for.
class PcquinWholeGame : public PcquinE2e, public ::testing::WithParamInterface<int> {};

// A whole game from QUINTARA's P back to its menu, the game started at a moment
// whose rounded seconds end in 2 x style - 2 or 2 x style - 1. Every move Zeldrik
// shows is the move selection's for the caller's moves so far and that style; a
// node message sent during the game and one sent while the caller changes
// programs both reach him, in order.
TEST_P(PcquinWholeGame, AgainstZeldrikAndBackToTheMenu) {
  const int style = GetParam();
  e2e::FakeClockFile clock(dir_.PathOf("faketime.rc"));
  if (clock.Env().empty()) GTEST_SKIP() << "libfaketime is not installed";
  const double noon = e2e::FakeClockFile::LocalEpoch("2026-12-31 12:00:00");
  clock.Set(noon);
  e2e::SpawnOptions o = dir_.Quintara("node1.cfg");
  for (auto& e : clock.Env()) o.env.push_back(e);
  auto p = std::make_unique<e2e::PtyProcess>(o);
  ToGreeting(*p);

  // The clock, at real speed, set ahead (never back) to 0.2 s into the two seconds
  // that round to this style's digits, as the answer goes: the game starts well
  // inside them.
  double start = noon + 2 * style - 2.5 + 0.2;
  while (start < clock.Now() + 0.5) start += 10;
  clock.Set(start);
  Send(*p, "y");
  const auto dealt = std::chrono::steady_clock::now() + kScreenWait;
  while (dir_.Read("who.on").find("Playing PC") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), dealt) << p->ScreenText();
    p->Pump(Millis(10));
  }
  // Dealt: Zeldrik's pauses may now pass ten times as fast.
  clock.SpeedUp(10);
  EXPECT_EQ(DealtStyle(), style);
  ASSERT_TRUE(Got(*p, "Your Command > ")) << p->ScreenText();
  EXPECT_EQ(p->RowText(1).substr(8, 2), " 0");
  game::BoardArray mirror = opponent::ZeldrikStartingBoard();
  int turns = 0;
  bool messageSent = false;
  std::string end;
  for (int exchange = 0; exchange < 300 && end.empty(); ++exchange) {
    // Zeldrik has moved (or could not): what it showed is what it should have done.
    if (game::LegalMoves(*table_, mirror, opponent::kZeldrik).empty()) {
      opponent::GiveEmptyCells(mirror, opponent::kCaller);
      end = "Zeldrik has no possible plays.";
      break;
    }
    const game::Move z = *opponent::ChooseZeldrikMove(mirror, *table_, ++turns, style);
    opponent::PlayZeldrikMove(mirror, *table_, z);
    ASSERT_EQ(LastMove(*p),
              "Zeldrik moved " + std::to_string(z.from) + " to " + std::to_string(z.to))
        << "turn " << turns << ", style " << style << "\n"
        << p->ScreenText();
    if (p->Output().find("GAME OVER.", mark_) != std::string::npos) break;
    if (!messageSent && turns == 2) {
      // A message while the caller sits at PCQUIN's prompt.
      game::SendNodeMessage(dir_.PathOf("1node.msg"),
                            game::BuildMessageLine("Bob", "during the game"),
                            {game::RealFileCalls(), {}});
      ASSERT_TRUE(Got(*p, "during the game")) << p->ScreenText();
      Send(*p, "\r");
      ASSERT_TRUE(Got(*p, "Your Command > "));
      messageSent = true;
    }
    std::vector<game::Move> mine = game::LegalMoves(*table_, mirror, opponent::kCaller);
    if (mine.empty()) {
      opponent::GiveEmptyCells(mirror, opponent::kZeldrik);
      break;
    }
    const game::Move m = mine[static_cast<size_t>(exchange * 5 + 3) % mine.size()];
    game::PlayMove(*table_, mirror, m, opponent::kCaller);
    Send(*p, "T" + std::to_string(m.from) + "\r" + std::to_string(m.to) + "\r");
    switch (FirstOf(*p, {"Your Command > ", "GAME OVER.", "no possible plays"})) {
      case 0:
        break;
      case 1:
        end = "GAME OVER.";
        break;
      case 2:
        end = "no possible plays";
        break;
      default:
        FAIL() << "no answer to " << m.from << "-" << m.to << "\n" << p->ScreenText();
    }
  }
  if (end != "GAME OVER.") {
    ASSERT_TRUE(Got(*p, "PRESS ENTER")) << p->ScreenText();
    Send(*p, "\r");
  }
  ASSERT_TRUE(Got(*p, "GAME OVER.")) << p->ScreenText();
  const game::PieceCounts c = game::Rules::CountPieces(mirror);
  EXPECT_TRUE(Got(*p, c.c2 < c.c1   ? "HA HA HA HA HA...The Machine Rules Again!"
                      : c.c1 < c.c2 ? "You got lucky this time!!!!"
                                    : "Tie Game!!"));
  Send(*p, "\r");
  ASSERT_TRUE(Got(*p, "ZELDRIK'S RECORD")) << p->ScreenText();
  ASSERT_TRUE(Got(*p, "Press Enter"));
  const std::string wins = c.c1 > c.c2 ? " 1" : " 0", losses = c.c2 > c.c1 ? " 1" : " 0";
  EXPECT_EQ(dir_.Read("pcwin.sco").substr(0, 30),
            wins + std::string(18, ' ') + losses + std::string(8, ' '));
  // A message while the caller is between the two programs.
  game::SendNodeMessage(dir_.PathOf("1node.msg"),
                        game::BuildMessageLine("Bob", "while you changed"),
                        {game::RealFileCalls(), {}});
  Send(*p, "\r");
  ASSERT_TRUE(Got(*p, "STAND BY.....Reloading Quintara"));
  ASSERT_TRUE(Got(*p, "while you changed")) << p->ScreenText();
  EXPECT_EQ(p->Output().find("Press Any Key to Continue", mark_), std::string::npos);
  EXPECT_FALSE(dir_.Exists("1h.flg"));
  Send(*p, "\r");
  ASSERT_TRUE(AtMenu(*p));
  Send(*p, "q");
  ASSERT_TRUE(Got(*p, "Press Enter"));  // zeldrik.ans after the bulletins
  Send(*p, "\r");
  EXPECT_EQ(p->WaitExit(kScreenWait), 0);
}

INSTANTIATE_TEST_SUITE_P(EachOpeningStyle, PcquinWholeGame, ::testing::Values(1, 2, 3, 4, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Style" + std::to_string(info.param);
                         });

// The caller's line comes through both changes of program as the BBS handed it
// over: raw in each program, the caller's own settings again after the call, and
// no descriptor but the line's three carried into the next program.
TEST_F(PcquinE2e, TheCallersLineComesThroughBothChangesAsItWas) {
  dir_.Write("zeldrik.ans", "\x1b[2JZELDRIK'S RECORD\r\n");
  termios own{};
  {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    tcgetattr(slave, &own);
    close(master);
    close(slave);
  }
  // Settings of the caller's own, unlike a fresh pty's.
  own.c_lflag = (own.c_lflag | ICANON | ECHO) & ~static_cast<tcflag_t>(ECHOCTL);
  own.c_cc[VERASE] = 0x08;
  e2e::SpawnOptions o = dir_.Quintara("node1.cfg");
  o.lineSettings = own;
  e2e::PtyProcess p(o);
  own = p.LineSettings();  // as the kernel took them

  auto raw = [&] { return (p.LineSettings().c_lflag & (ICANON | ECHO)) == 0; };
  // Past 0, 1 and 2 every descriptor is the program's own, closed on exec.
  auto onlyTheLineInherited = [&] {
    const std::vector<std::string> fds = p.Descriptors();
    std::string listing;
    bool ok = fds.size() >= 3;
    for (const std::string& fd : fds) {
      listing += fd + "\n";
      const int number = std::stoi(fd);
      ok = ok && (number <= 2 || fd.find("+ ") != std::string::npos);
    }
    EXPECT_TRUE(ok) << listing;
    return fds.size();
  };

  ASSERT_TRUE(p.WaitForText("Press Any Key to Continue", kScreenWait)) << p.ScreenText();
  EXPECT_TRUE(raw());
  Send(p, " ");
  ASSERT_TRUE(AtMenu(p));
  const size_t quintaraFds = onlyTheLineInherited();
  Send(p, "p");
  ASSERT_TRUE(Got(p, "So, shall we play?  Y/n ")) << p.ScreenText();
  EXPECT_TRUE(raw());
  onlyTheLineInherited();
  p.Pump(Millis(500));
  Send(p, "n");
  ASSERT_TRUE(Got(p, "ZELDRIK'S RECORD"));
  Send(p, "\r");
  ASSERT_TRUE(Got(p, "STAND BY.....Reloading Quintara"));
  ASSERT_TRUE(AtMenu(p)) << p.ScreenText();
  EXPECT_TRUE(raw());
  EXPECT_EQ(onlyTheLineInherited(), quintaraFds);
  Send(p, "q");
  ASSERT_TRUE(Got(p, "Press Enter"));
  Send(p, "\r");
  EXPECT_EQ(p.WaitExit(kScreenWait), 0);

  const termios after = p.LineSettings();
  EXPECT_EQ(after.c_lflag, own.c_lflag);
  EXPECT_EQ(after.c_iflag, own.c_iflag);
  EXPECT_EQ(after.c_oflag, own.c_oflag);
  EXPECT_EQ(after.c_cflag, own.c_cflag);
  EXPECT_EQ(std::memcmp(after.c_cc, own.c_cc, sizeof own.c_cc), 0);
}

// N at the greeting and Q at the prompt go back to QUINTARA's menu; a hang-up
// anywhere ends the call at once. None of them changes Zeldrik's record.
TEST_F(PcquinE2e, DecliningGivingUpAndHangingUpLeaveTheRecordAlone) {
  dir_.Write("pcwin.sco", std::string(" 3") + std::string(18, ' ') + " 4" + std::string(8, ' '));
  dir_.Write("zeldrik.ans", "\x1b[2JZELDRIK'S RECORD (old)\r\n");
  struct Case {
    const char* name;
    bool play;            // Y first, to the command prompt
    const char* keys;     // then these
    const char* waitFor;  // before the last step
    bool hangUp;          // the last step: a hang-up, or Enter at the record
  } cases[] = {
      {"N at the greeting", false, "n", "ZELDRIK'S RECORD (old)", false},
      {"Q at the prompt", true, "q", "ZELDRIK'S RECORD (old)", false},
      {"hang-up at the greeting", false, "", "So, shall we play?", true},
      {"hang-up at the prompt", true, "", "Your Command > ", true},
      {"hang-up at the piece", true, "t", " MOVE WHICH PIECE ?", true},
      {"hang-up at the target", true, "t16\r", " MOVE PIECE 16 TO:", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Start(1);
    ToGreeting(*p);
    if (c.play) {
      Send(*p, "y");
      ASSERT_TRUE(Got(*p, "Your Command > ")) << p->ScreenText();
    }
    Send(*p, c.keys);
    ASSERT_TRUE(p->WaitForText(c.waitFor, kScreenWait)) << p->ScreenText();
    if (c.hangUp) {
      const auto before = std::chrono::steady_clock::now();
      p->Hangup();
      EXPECT_EQ(p->WaitExit(Millis(2000)), std::optional<int>(0));
      EXPECT_LT(std::chrono::steady_clock::now() - before, Millis(2000));
      EXPECT_FALSE(dir_.Exists("1h.flg"));
    } else {
      Send(*p, "\r");
      ASSERT_TRUE(Got(*p, "STAND BY.....Reloading Quintara"));
      ASSERT_TRUE(AtMenu(*p)) << p->ScreenText();
      EXPECT_FALSE(dir_.Exists("1h.flg"));
      Send(*p, "q");
      ASSERT_TRUE(Got(*p, "Press Enter"));
      Send(*p, "\r");
      EXPECT_EQ(p->WaitExit(kScreenWait), 0);
    }
    EXPECT_EQ(dir_.Read("pcwin.sco"),
              std::string(" 3") + std::string(18, ' ') + " 4" + std::string(8, ' '));
    EXPECT_EQ(dir_.Read("zeldrik.ans"), "\x1b[2JZELDRIK'S RECORD (old)\r\n");
  }
}

// The sysop's F1 and F2 and the end of the caller's time end the call from
// PCQUIN straight to the BBS: no flag, no record.
TEST_F(PcquinE2e, SysopKeysAndTheTimeLimitEndTheCallFromPcquin) {
  struct Case {
    const char* name;
    const char* keys;
    const char* waitFor;
    const char* sysopKey;  // nullptr: the time runs out
  } cases[] = {
      {"F1 at the greeting", "", "So, shall we play?", "\x1bOP"},
      {"F2 at the prompt", "y", "Your Command > ", "\x1bOQ"},
      {"time limit at the prompt", "y", "Your Command > ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Four minutes at 20 times the speed: 12 seconds to reach the prompt first,
    // on a loaded machine too.
    AddCaller(1, "ANN SMITH", c.sysopKey ? 45 : 4);
    e2e::PtyLine line;  // the caller on a serial line; the sysop at the console
    e2e::SpawnOptions o = dir_.Quintara("node1.cfg");
    o.env.push_back({"QUINTARA_COM1", line.SlavePath()});
    if (!c.sysopKey) {
      auto fast = e2e::FakeTimeEnv("2026-12-31 12:00:00", 20);
      if (fast.empty()) continue;
      o.env.insert(o.env.end(), fast.begin(), fast.end());
    }
    o.sysopConsole = true;
    e2e::PtyProcess sysop(o);
    // The sysop's screen is read too, so that painting it never stalls the door.
    auto shows = [&](std::string_view text, Millis wait) {
      const auto end = std::chrono::steady_clock::now() + wait;
      while (!line.WaitForText(text, Millis(10))) {
        sysop.Pump(Millis(10));
        if (std::chrono::steady_clock::now() >= end) return false;
      }
      return true;
    };
    ASSERT_TRUE(shows("Press Any Key to Continue", kScreenWait));
    line.Write(" ");
    ASSERT_TRUE(shows("Your Command >", kScreenWait));
    line.Write("p");
    ASSERT_TRUE(shows("So, shall we play?", kScreenWait)) << line.ScreenText();
    // The question flushes what was typed ahead of it: the answer comes once it
    // is surely asked.
    shows("\x01never shown", Millis(500));
    line.Write(c.keys);
    ASSERT_TRUE(shows(c.waitFor, kScreenWait)) << line.ScreenText();
    if (c.sysopKey) {
      sysop.Write(c.sysopKey);
    } else {
      EXPECT_TRUE(shows("Time Limit Exceeded", Millis(20000))) << line.ScreenText();
    }
    EXPECT_EQ(sysop.WaitExit(Millis(20000)), 0);
    EXPECT_FALSE(dir_.Exists("1h.flg"));
    EXPECT_FALSE(dir_.Exists("pcwin.sco"));
  }
}

}  // namespace
