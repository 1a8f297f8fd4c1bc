// What the caller is shown, read on an xterm-like terminal (pyte) behind a BBS that
// turns every LF into CR LF, against the screen of an ANSI-BBS terminal: the
// instructions' pages, the files of V and Q, Zeldrik's greeting in UTF-8; and the
// menu following other nodes: its lists, and node messages one after another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "doorkit/platform/console.h"
#include "doorkit/platform/utf8_port.h"
#include "game/game_record.h"
#include "game/node_messages.h"
#include "opponent/zeldrik_record.h"
#include "doorkit/testing/pyte_screen.h"
#include "tests/e2e/pty_support.h"

namespace e2e {
namespace {

constexpr Millis kWait(8000);
// Other nodes' changes: a bound for a loaded machine; the 10-second re-read
// would not show a list at all before the fix, nor a second message this soon.
constexpr Millis kOtherNodeWait(30000);
constexpr Millis kSecondMessageWait(5000);
using doorkit::testing::kPython;
using doorkit::testing::PyteAvailable;
using XtermCell = doorkit::testing::PyteCell;

// The screen of an xterm-like terminal, rows and columns from 1.
struct XtermScreen {
  std::vector<std::vector<XtermCell>> rows;  // [row - 1][col - 1]
  const XtermCell& At(int row, int col) const { return rows[row - 1][col - 1]; }
  std::string RowText(int row) const {  // ASCII only; anything else as '?'
    std::string out;
    for (const XtermCell& c : rows[row - 1]) out += c.ch < 0x80 ? static_cast<char>(c.ch) : '?';
    return out;
  }
};

// The caller's bytes (UTF-8 already, or code page 437) through a BBS that turns
// every LF into CR LF, onto pyte's screen of `rows` rows.
XtermScreen OnXterm(const std::string& bytes, bool utf8, int rows = 25) {
  std::string line;
  for (char c : bytes) {
    if (c == '\n') line += '\r';
    line += c;
  }
  if (!utf8) line = doorkit::Cp437ToUtf8Line(line);
  XtermScreen screen{doorkit::testing::RunPyte(line, rows).cells};
  screen.rows.resize(static_cast<size_t>(rows), std::vector<XtermCell>(80));
  return screen;
}

// Rows 1-23 where the xterm-like terminal and the ANSI-BBS terminal (the sysop's
// local screen follows it) differ: characters, and the colours of what is not blank.
std::vector<std::string> Differences(const XtermScreen& xterm, const doorkit::LocalScreen& bbs) {
  std::vector<std::string> out;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const XtermCell& x = xterm.At(row, col);
      const doorkit::Cell& b = bbs.At(row, col);
      const char32_t bch = doorkit::Cp437ToUnicode(b.ch);
      const bool blank = x.ch == ' ' && (b.ch == ' ' || b.ch == 0);
      if (blank || (x.ch == bch && x.attr == b.attr)) continue;
      out.push_back("row " + std::to_string(row) + " col " + std::to_string(col) + ": xterm " +
                    std::to_string(x.ch) + "/" + std::to_string(x.attr) + ", ANSI-BBS " +
                    std::to_string(bch) + "/" + std::to_string(b.attr));
    }
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines, size_t most = 8) {
  std::string out;
  for (size_t i = 0; i < lines.size() && i < most; ++i) out += lines[i] + "\n";
  return out;
}

class ScreensE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dir_.InstallPrograms()) GTEST_SKIP() << "quintara is not built yet";
    dir_.Write("door.sys", DoorSysText({}));
    dir_.WriteConfig("node1.cfg", dir_.PathOf("door.sys"));
  }
  void ToMenu(PtyProcess& p) {
    ASSERT_TRUE(p.WaitForText("Press Any Key to Continue", kWait)) << p.ScreenText();
    p.Write(" ");
    ASSERT_TRUE(p.WaitForText("Your Command >", kWait)) << p.ScreenText();
  }
  // Waits for `text` in what arrived from `from` on, then for the screen to settle.
  bool Arrived(PtyProcess& p, std::string_view text, size_t from) {
    if (!p.WaitForOutput(text, kWait, from)) return false;
    p.Pump(Millis(150));
    return true;
  }
  bool ArrivedEither(PtyProcess& p, std::string_view one, std::string_view other, size_t from) {
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (p.Output().find(one, from) == std::string::npos &&
           p.Output().find(other, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end || p.HungUp()) return false;
      p.Pump(Millis(50));
    }
    p.Pump(Millis(150));
    return true;
  }
  DoorDir dir_;
};

TEST_F(ScreensE2e, InstructionsPagesLookTheSameOnAnXtermLikeTerminal) {
  if (!PyteAvailable()) GTEST_SKIP() << kPython << " cannot import pyte (python3-pyte)";
  PtyProcess p(dir_.Quintara("node1.cfg"));
  ToMenu(p);
  size_t from = p.Output().size();
  p.Write("I");
  int pages = 0;
  for (;;) {
    SCOPED_TRACE("page " + std::to_string(pages + 1));
    ASSERT_TRUE(ArrivedEither(p, "More Y/n? ", "Press Any Key to Continue", from))
        << p.ScreenText();
    const bool more = p.Output().find("More Y/n? ", from) != std::string::npos;
    for (int rows : {24, 25}) {
      SCOPED_TRACE(std::to_string(rows) + "-row terminal");
      const XtermScreen xterm = OnXterm(p.Output(), false, rows);
      EXPECT_EQ(Joined(Differences(xterm, p.Screen())), "");
      if (more) {
        // The question on the window's last row, above the sysop's status line.
        EXPECT_EQ(xterm.RowText(23).substr(0, 10), "More Y/n? ");
      } else {
        EXPECT_EQ(xterm.RowText(22).substr(27, 25), "Press Any Key to Continue");
      }
    }
    // The first page starts right at the top, under the pager's header.
    if (pages == 0) {
      EXPECT_EQ(p.RowText(1).substr(0, 16), "Press P to Pause");
    }
    if (!more) break;
    ++pages;
    from = p.Output().size();
    p.Write("\r");
  }
  EXPECT_EQ(pages, 3);
}

TEST_F(ScreensE2e, ViewAndQuitShowEveryFileFromTheTop) {
  if (!PyteAvailable()) GTEST_SKIP() << kPython << " cannot import pyte (python3-pyte)";
  // The sysop's own score screens (one clears without a home, one not at all)
  // and Zeldrik's record as PCQUIN writes it.
  dir_.Write("1.ans", "\x1b[2J\x1b[1;33mSYSOP WINS\r\nsecond line\r\n");
  dir_.Write("2.ans", "\x1b[36mHALL OF FAME\r\n");
  dir_.Write("zeldrik.ans", opponent::RecordScreen({{" 3", " 1"}, {"Ann", "12-30-2026"}}));
  struct Shown {
    const char* text;
    int row;
  } files[] = {{"SYSOP WINS", 1}, {"HALL OF FAME", 1}, {"ZELDRIK'S RECORD", 2}};
  PtyProcess p(dir_.Quintara("node1.cfg"));
  ToMenu(p);
  for (const char* command : {"V", "Q"}) {
    size_t from = p.Output().size();
    p.Write(command);
    for (const Shown& f : files) {
      SCOPED_TRACE(std::string(command) + ": " + f.text);
      ASSERT_TRUE(Arrived(p, f.text, from)) << p.ScreenText();
      const XtermScreen xterm = OnXterm(p.Output(), false);
      EXPECT_NE(xterm.RowText(f.row).find(f.text), std::string::npos) << xterm.RowText(f.row);
      EXPECT_NE(p.RowText(f.row).find(f.text), std::string::npos) << p.ScreenText();
      EXPECT_EQ(Joined(Differences(xterm, p.Screen())), "");
      from = p.Output().size();
      p.Write("\r");
    }
    if (std::string(command) == "V") {
      ASSERT_TRUE(p.WaitForText("Your Command >", kWait));
    }
  }
  EXPECT_EQ(p.WaitExit(kWait), 0);
}

TEST_F(ScreensE2e, ZeldriksGreetingKeepsItsDiamondsForAUtf8Caller) {
  if (!PyteAvailable()) GTEST_SKIP() << kPython << " cannot import pyte (python3-pyte)";
  SpawnOptions o = dir_.Quintara("node1.cfg");
  o.env.push_back({"QUINTARA_CHARSET", "utf8"});
  PtyProcess p(o);
  p.SetUtf8Console(true);  // the test's terminal reads UTF-8 back into its cells
  ToMenu(p);
  const size_t from = p.Output().size();
  p.Write("P");
  ASSERT_TRUE(Arrived(p, "So, shall we play?", from)) << p.ScreenText();
  const std::string greeting = p.Output().substr(from);
  EXPECT_EQ(greeting.find('\x04'), std::string::npos);
  const XtermScreen xterm = OnXterm(p.Output(), true);
  // The mouth: three diamonds at columns 38, 40 and 41, then the nose's dot.
  for (int col : {38, 40, 41}) {
    SCOPED_TRACE(col);
    EXPECT_EQ(xterm.At(9, col).ch, U'\u2666');
    EXPECT_EQ(p.Cell(9, col).ch, 0x04);
  }
  EXPECT_EQ(xterm.At(9, 42).ch, U'\u00b7');
  EXPECT_EQ(xterm.At(9, 39).ch, U' ');
  EXPECT_EQ(Joined(Differences(xterm, p.Screen())), "");
}

TEST_F(ScreensE2e, TheMenusListsFollowAnotherNodesGames) {
  const game::GameFile games(dir_.PathOf("quintara.dat"),
                             {game::RealFileCalls(), [](int) { ::usleep(100'000); }});
  games.Create(game::NewGame("Bob", 2));  // game 1, waiting for a player
  PtyProcess p(dir_.Quintara("node1.cfg"));
  ToMenu(p);
  auto rowShows = [&](int row, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + kOtherNodeWait;
    while (p.RowText(row).substr(0, 40) != text) {
      if (std::chrono::steady_clock::now() >= end || p.HungUp()) return false;
      p.Pump(Millis(100));
    }
    return true;
  };
  const std::string waitingOne = "\xb3 Needing Players  1";
  ASSERT_TRUE(rowShows(15, waitingOne + std::string(20, ' '))) << p.ScreenText();
  // Another node fills game 1, then someone creates game 2.
  ASSERT_TRUE(games.Update(1, [](game::GameRecord& r) {
    r.player2 = game::Field("Cid", 20);
    r.status = game::Field("12-31-2026", 10);
    return true;
  }));
  EXPECT_TRUE(rowShows(15, "\xb3 Needing Players:" + std::string(22, ' '))) << p.ScreenText();
  games.Create(game::NewGame("Dee", 3));
  EXPECT_TRUE(rowShows(15, "\xb3 Needing Players  2" + std::string(20, ' '))) << p.ScreenText();
  EXPECT_EQ(p.RowText(23).substr(15, 14), "Your Command >");
}

TEST_F(ScreensE2e, TwoNodeMessagesShowOneAfterTheOther) {
  PtyProcess p(dir_.Quintara("node1.cfg"));
  ToMenu(p);
  const std::string path = game::NodeMessagePath(dir_.Path() + "/", "1");
  const game::FileAccess files{game::RealFileCalls(), [](int) { ::usleep(100'000); }};
  game::SendNodeMessage(path, game::BuildMessageLine("Bob", "first one"), files);
  game::SendNodeMessage(path, game::BuildMessageLine("Cid", "second one"), files);
  ASSERT_TRUE(p.WaitForText("first one", kOtherNodeWait)) << p.ScreenText();
  p.Write(" ");
  EXPECT_TRUE(p.WaitForText("second one", kSecondMessageWait)) << p.ScreenText();
  p.Write(" ");
  EXPECT_TRUE(p.WaitForText("Your Command >", kWait)) << p.ScreenText();
  EXPECT_FALSE(dir_.Exists(game::NodeMessagePath("", "1")));
}

// V before any win, and the instructions' last line above the prompt.
TEST_F(ScreensE2e, ViewScoresBeforeAnyWinSaysSoAndWaitsForAKey) {
  PtyProcess p(dir_.Quintara("node1.cfg"));
  ToMenu(p);
  p.Write("V");
  ASSERT_TRUE(p.WaitForText("No game has been won yet.", kWait)) << p.ScreenText();
  p.Pump(Millis(300));
  EXPECT_EQ(p.ScreenText().find("Your Command"), std::string::npos) << p.ScreenText();
  p.Write("\r");
  EXPECT_TRUE(p.WaitForText("Your Command >", kWait)) << p.ScreenText();
}

TEST_F(ScreensE2e, TheInstructionsLastLineStaysAboveThePrompt) {
  PtyProcess p(dir_.Quintara("node1.cfg"));
  ToMenu(p);
  p.Write("I");
  // Enter at every page's question, until the prompt after the file.
  size_t from = p.Output().size();
  for (int page = 0; page < 10; ++page) {
    for (int i = 0; i < 80; ++i) {
      if (p.Output().find("More Y/n? ", from) != std::string::npos ||
          p.Output().find("Press Any Key", from) != std::string::npos) {
        break;
      }
      p.Pump(Millis(100));
    }
    if (p.Output().find("More Y/n? ", from) == std::string::npos) break;
    from = p.Output().size();
    p.Write("\r");
  }
  ASSERT_TRUE(p.WaitForOutput("Press Any Key to Continue", kWait, from)) << p.ScreenText();
  p.Pump(Millis(200));
  int prompt = 0;
  for (int row = 1; row <= 25; ++row) {
    if (p.RowText(row).find("Press Any Key") != std::string::npos) prompt = row;
  }
  // The prompt stands alone on row 22 of the last page, below the file's last line.
  EXPECT_EQ(prompt, 22) << p.ScreenText();
  EXPECT_EQ(p.RowText(prompt),
            std::string(27, ' ') + "Press Any Key to Continue" + std::string(28, ' '));
  int lastLine = 0;
  for (int row = 1; row <= 25; ++row) {
    if (p.RowText(row).find("Good luck!") != std::string::npos) lastLine = row;
  }
  EXPECT_GT(lastLine, 0) << p.ScreenText();
  EXPECT_LT(lastLine, prompt);
}

}  // namespace
}  // namespace e2e
