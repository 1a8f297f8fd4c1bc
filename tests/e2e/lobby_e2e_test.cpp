// QUINTARA end to end: two real door processes as two nodes of one BBS, each with a
// caller on its standard input/output (a pty), playing through the shared files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/board.h"
#include "game/game_record.h"
#include "game/testing/seated_game.h"
#include "tests/e2e/pty_support.h"

namespace {

using e2e::Millis;

constexpr Millis kScreenWait{8000};
// Other nodes' moves show as soon as the game file changes; a generous bound, so
// that a slow sanitizer build on a busy machine still passes (the 10-second
// re-read alone would make it too).
constexpr Millis kOtherNodeWait{30000};

// One node: its door process and where its output was when the last keys went out.
class Node {
 public:
  Node(const e2e::DoorDir& dir, int node)
      : p_(std::make_unique<e2e::PtyProcess>(
            dir.Quintara("node" + std::to_string(node) + ".cfg"))) {}

  void Send(std::string_view keys) {
    mark_ = p_->Output().size();
    p_->Write(keys);
  }
  void Mark() { mark_ = p_->Output().size(); }
  // `text` sent whole since the last Send/Mark. Redraws send only the cells that
  // change, so a text waited for ends at its last character that is not blank.
  bool Got(std::string_view text, Millis wait = kScreenWait) {
    return p_->WaitForOutput(text, wait, mark_);
  }
  // Keys sent, then `shown` waited for; on failure, the screen the caller has.
  ::testing::AssertionResult Step(std::string_view keys, std::string_view shown,
                                  Millis wait = kScreenWait) {
    Send(keys);
    if (Got(shown, wait)) return ::testing::AssertionSuccess();
    std::string typed;
    for (char c : keys) typed += c == '\r' ? std::string("\\r") : std::string(1, c);
    return ::testing::AssertionFailure() << "after \"" << typed << "\", no \"" << shown << "\" on\n"
                                         << p_->ScreenText();
  }
  bool Shows(std::string_view text, Millis wait) { return p_->WaitForText(text, wait); }
  // Reads until `text` stands at row/col, or the wait is over.
  bool ShowsAt(int row, int col, std::string_view text, Millis wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (p_->RowText(row).compare(col - 1, text.size(), text) == 0) return true;
      if (std::chrono::steady_clock::now() >= end || p_->HungUp()) return false;
      p_->Pump(Millis(100));
    }
  }
  uint8_t Attr(int row, int col) const { return p_->Cell(row, col).attr; }
  std::string Row(int row) const { return p_->RowText(row); }
  e2e::PtyProcess& Process() { return *p_; }

  // Through the opening screen to the main menu.
  ::testing::AssertionResult ToMenu() {
    if (!Got("Press Any Key to Continue")) {
      return ::testing::AssertionFailure() << "no opening screen:\n" << p_->ScreenText();
    }
    return Step(" ", "Your Command >");
  }

 private:
  std::unique_ptr<e2e::PtyProcess> p_;
  size_t mark_ = 0;
};

class LobbyE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dir_.InstallPrograms()) GTEST_SKIP() << "quintara is not built";
    if (!dir_.Exists("board1.dat")) dir_.Write("board1.dat", game::GenerateNeighbourFile());
    std::string error;
    table_ = game::NeighbourTable::Parse(game::GenerateNeighbourFile(), &error);
    ASSERT_TRUE(table_) << error;
    dir_.AddCaller(1, "ANN SMITH");
    dir_.AddCaller(2, "BOB JONES");
    dir_.AddCaller(3, "CID MOORE");
  }

  game::GameRecord Record(int n) const {
    const std::string bytes = dir_.Read("quintara.dat");
    game::GameBytes b{};
    EXPECT_GE(bytes.size(), static_cast<size_t>(n) * game::kGameRecordSize);
    if (bytes.size() < static_cast<size_t>(n) * game::kGameRecordSize) return {};
    std::copy_n(bytes.begin() + (n - 1) * game::kGameRecordSize, game::kGameRecordSize, b.begin());
    return game::Decode(b);
  }

  void WriteGames(const game::GameRecord& r) {
    const game::GameBytes b = game::Encode(r);
    dir_.Write("quintara.dat", std::string(b.begin(), b.end()));
  }

  // `start` after `mover` moves piece -> target by the rules (date left as it was).
  game::GameRecord Moved(game::GameRecord start, int piece, int target, int mover) const {
    game::Rules rules(*table_);
    game::BoardArray board{};
    game::Rules::LoadBoard(start, board);
    rules.MarkTargets(board, piece);
    rules.ApplyMove(board, start, piece, target, mover, [&] {
      start.lastMove = game::Field(game::Trimmed(start.turnName) + " moved " +
                                       std::to_string(piece) + " to " + std::to_string(target),
                                   50);
    });
    rules.SettleMove(board, start, mover);
    return start;
  }

  // quintara.dat's record 1 is `expected`, byte for byte but for the date.
  void ExpectGame(game::GameRecord expected) const {
    // The move's prompt can come before another redraw's; the write is what counts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    game::GameRecord actual = Record(1);
    while (actual.lastMove != expected.lastMove && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      actual = Record(1);
    }
    const std::string status = game::Trimmed(actual.status);
    EXPECT_TRUE(status.size() == 10 && status[2] == '-' && status[5] == '-') << status;
    expected.status = actual.status;
    const game::GameBytes a = game::Encode(actual), e = game::Encode(expected);
    const auto diff = std::mismatch(a.begin(), a.end(), e.begin());
    EXPECT_TRUE(diff.first == a.end()) << "first difference at byte " << (diff.first - a.begin())
                                       << "; file: " << game::Trimmed(actual.lastMove)
                                       << ", rules: " << game::Trimmed(expected.lastMove);
  }

  // A game of Ann and Bob (and Cid in a three-player game), all seated and Ann to
  // move; `pieces` (cell, player) in place of the starting position when given.
  static game::GameRecord Seated(int players,
                                 std::initializer_list<std::pair<int, int16_t>> pieces) {
    game::GameRecord r =
        game::testing::SeatedGame("Ann Smith", "Bob Jones", players == 3 ? "Cid Moore" : "");
    if (pieces.size() != 0) {
      r.cells.fill(0);
      for (auto [cell, player] : pieces) r.cells[cell - 1] = player;
    }
    return r;
  }

  e2e::DoorDir dir_;
  std::optional<game::NeighbourTable> table_;
};

TEST_F(LobbyE2e, TwoNodesCreateJoinAndPlay) {
  Node ann(dir_, 1), bob(dir_, 2);
  ASSERT_TRUE(ann.ToMenu());
  ASSERT_TRUE(bob.ToMenu());
  // The settings panel: games per person 5 and forfeit days 14 from the configuration.
  EXPECT_EQ(ann.Row(8).substr(55, 2), " 5");
  EXPECT_EQ(ann.Attr(8, 56), 0x0D);
  EXPECT_EQ(ann.Row(11).substr(55, 3), " 14");

  // Create: keys other than 2, 3 and Enter do nothing.
  ASSERT_TRUE(ann.Step("c", "Do you want to create a 2, or 3 player game?  Press ENTER to Abort"));
  ASSERT_TRUE(ann.Step("x2", "Game Number  1 created."));
  ASSERT_TRUE(ann.Step(" ", "Your Command >"));
  EXPECT_EQ(ann.Row(14).substr(17, 3), "  1");  // playing
  EXPECT_EQ(ann.Row(15).substr(17, 3), "  1");  // needing players
  EXPECT_EQ(ann.Attr(15, 18 + 2), 0x0C);

  // Join from node 2: the list row, then the seat.
  ASSERT_TRUE(bob.Step("J", "Which Game Number Would You Like To Join?"));
  EXPECT_EQ(bob.Row(3).substr(1, 2), " 1");
  EXPECT_EQ(bob.Row(3).substr(7, 9), "Ann Smith");
  EXPECT_EQ(bob.Row(3).substr(25, 4), "OPEN");
  EXPECT_EQ(bob.Row(3).substr(43, 10), std::string(10, ' '));  // no third seat
  EXPECT_EQ(bob.Attr(3, 8), 0x0C);
  // No number: asked again.
  ASSERT_TRUE(bob.Step("abc\r", "Which Game Number Would You Like To Join?"));
  ASSERT_TRUE(bob.Step("1\r", "Game Number  1 Now Ready To Play"));
  ASSERT_TRUE(bob.Step(" ", "Which Game Number Would You Like To Join?"));
  ASSERT_TRUE(bob.Step("\r", "Your Command >"));
  game::GameRecord game = Seated(2, {});
  ExpectGame(game);

  // Ann's menu learns of her turn without a key.
  EXPECT_TRUE(ann.ShowsAt(16, 18, "  1", kOtherNodeWait)) << ann.Row(16);
  EXPECT_EQ(ann.Attr(16, 20), 0x0E);

  // Ann enters the game; Bob's piece is refused; 1 -> 3 clones.
  ASSERT_TRUE(ann.Step("T", "Enter which game?  Press ENTER to Abort > "));
  ASSERT_TRUE(ann.Step("1\r", "Your Command >"));
  ASSERT_TRUE(ann.Step("T", "(You are Blue. 1 thru 58, 0 = Quit)"));
  ASSERT_TRUE(ann.Step("16\r", "NOT YOUR PIECE, TRY AGAIN"));
  EXPECT_EQ(ann.Attr(22, 2), 0x0E);
  ASSERT_TRUE(ann.Got("Your Command >"));
  ASSERT_TRUE(ann.Step("T", "MOVE WHICH PIECE ?"));
  ASSERT_TRUE(ann.Step("01\r", " MOVE PIECE 01 TO: "));
  ASSERT_TRUE(ann.Step("3\r", "Your Command >"));
  game = Moved(game, 1, 3, 1);
  ExpectGame(game);
  EXPECT_EQ(game::Trimmed(Record(1).lastMove), "Ann Smith moved 1 to 3");

  // Bob's menu shows his turn; he enters, a target is refused, 24 -> 15.
  EXPECT_TRUE(bob.ShowsAt(16, 18, "  1", kOtherNodeWait)) << bob.Row(16);
  ASSERT_TRUE(bob.Step("t", "Enter which game?"));
  ASSERT_TRUE(bob.Step("1\r", "Your Command >"));
  ASSERT_TRUE(bob.Step("T24\r", " TO: "));
  ann.Mark();
  ASSERT_TRUE(bob.Step("1\r", "Sorry, invalid move!, TRY AGAIN"));
  ASSERT_TRUE(bob.Got(" MOVE PIECE 24 TO: "));
  ASSERT_TRUE(bob.Step("15\r", "Your Command >"));
  game = Moved(game, 24, 15, 2);
  ExpectGame(game);
  EXPECT_TRUE(ann.Shows("Bob Jones moved 24 to 15", kOtherNodeWait)) << ann.Process().ScreenText();

  // Moves typed whole at the game screen: each is written as the rules make it
  // and shows on the other node's game screen.
  struct Turn {
    Node& mover;
    Node& other;
    int seat, piece, target;
    std::vector<std::pair<int, int16_t>> cellsAfter;  // (cell, player)
    const char* shown;
  };
  const Turn turns[] = {
      {ann, bob, 1, 3, 8, {}, "Ann Smith moved 3 to 8"},
      // Bob's clone takes Ann's piece on 8.
      {bob, ann, 2, 15, 14, {{8, 2}}, "Bob Jones moved 15 to 14"},
      // Ann's jump leaves 3 and takes 8 and 14.
      {ann, bob, 1, 3, 13, {{3, 0}, {8, 1}, {14, 1}}, "Ann Smith moved 3 to 13"},
  };
  for (const Turn& t : turns) {
    const std::string keys = "T" + std::to_string(t.piece) + "\r" + std::to_string(t.target) + "\r";
    ASSERT_TRUE(t.mover.Step(keys, "Your Command >")) << t.shown;
    game = Moved(game, t.piece, t.target, t.seat);
    for (auto [cell, player] : t.cellsAfter) {
      EXPECT_EQ(game.cells[cell - 1], player) << t.shown << ", cell " << cell;
    }
    ExpectGame(game);
    EXPECT_TRUE(t.other.Shows(t.shown, kOtherNodeWait)) << t.other.Process().ScreenText();
  }

  // Bob abandons with 0, then hangs up at the target prompt: nothing is written.
  const std::string before = dir_.Read("quintara.dat");
  ASSERT_TRUE(bob.Step("T0\r", "Your Command >"));
  ASSERT_TRUE(bob.Step("T16\r", " TO: "));
  bob.Process().Hangup();
  EXPECT_EQ(bob.Process().WaitExit(Millis(5000)), std::optional<int>(0));
  // Ann leaves the game and the door with Q.
  ASSERT_TRUE(ann.Step("Q", "Your Command >"));
  ann.Send("Q");
  EXPECT_EQ(ann.Process().WaitExit(Millis(5000)), std::optional<int>(0));
  EXPECT_EQ(dir_.Read("quintara.dat"), before);
}

TEST_F(LobbyE2e, TheWinningMoveEndsTheGameOnBothNodes) {
  // Ann's clone 1 -> 2 takes Bob's last piece on 3.
  WriteGames(Seated(2, {{1, 1}, {3, 2}}));
  Node ann(dir_, 1), bob(dir_, 2);
  ASSERT_TRUE(ann.ToMenu());
  ASSERT_TRUE(bob.ToMenu());
  ASSERT_TRUE(bob.Step("T1\r", "Your Command >"));
  // Not his turn.
  ASSERT_TRUE(bob.Step("T", "Sorry, it's not your turn. Please wait or try another game."));
  ASSERT_TRUE(bob.Step("\r", "Your Command >"));
  bob.Mark();

  ASSERT_TRUE(ann.Step("T1\r", "Your Command >"));
  ASSERT_TRUE(ann.Step("T1\r2\r", "GAME OVER. WINNER IS Ann Smith     PRESS ENTER"));
  EXPECT_EQ(ann.Row(22).substr(1, 24), "GAME OVER. WINNER IS Ann");
  EXPECT_EQ(ann.Attr(22, 2), 0x0E);

  const game::GameRecord over = Record(1);
  EXPECT_EQ(game::Trimmed(over.status), "OVER");
  EXPECT_EQ(game::Trimmed(over.lastMove), "GAME OVER. WINNER IS Ann Smith");
  for (int16_t cell : over.cells) EXPECT_EQ(cell, 1);
  const std::string scores = dir_.Read("quintara.sco");
  ASSERT_EQ(scores.size(), 22u);
  EXPECT_EQ(scores.substr(0, 20), game::Field("Ann Smith", 20));
  EXPECT_EQ(scores[20], 1);
  EXPECT_EQ(scores[21], 0);
  EXPECT_NE(dir_.Read("wins.asc").find("Ann Smith"), std::string::npos);
  EXPECT_TRUE(dir_.Exists("wins.ans"));
  EXPECT_TRUE(dir_.Exists("1.ans"));

  EXPECT_TRUE(bob.Got("GAME OVER.   Thanks for playing.   PRESS ENTER     ", kOtherNodeWait));
  ASSERT_TRUE(bob.Step("\r", "Your Command >"));
  EXPECT_EQ(bob.Row(14).substr(18, 3), "   ");  // no game left
  ASSERT_TRUE(ann.Step("\r", "Your Command >"));
}

TEST_F(LobbyE2e, AThreePlayerGameGoesOnAfterAnElimination) {
  // Ann's clone 1 -> 2 takes Cid's last piece on 3.
  game::GameRecord game = Seated(3, {{1, 1}, {3, 3}, {54, 2}, {58, 2}});
  WriteGames(game);

  Node ann(dir_, 1);
  ASSERT_TRUE(ann.ToMenu());
  ASSERT_TRUE(ann.Step("T1\r", "Your Command >"));
  ASSERT_TRUE(ann.Step("T1\r2\r", "Your Command >"));
  game = Moved(game, 1, 2, 1);
  EXPECT_EQ(game::Trimmed(game.player3), "ELIMINATED");
  EXPECT_EQ(game::Trimmed(game.turnName), "Bob Jones");
  ExpectGame(game);
  EXPECT_TRUE(ann.Step("T", "Sorry, it's not your turn."));
}

// The screen a redraw of the changes leaves after a move is, cell for cell as
// the caller sees it, the screen the caller's own R (clear and draw everything)
// gives: a blank's foreground shows nowhere, so a redraw leaves it as it stands.
TEST_F(LobbyE2e, ChangesSentAfterAMoveLeaveWhatRDraws) {
  auto looks = [](const doorkit::LocalScreen& screen) {
    doorkit::LocalScreen seen = screen;
    for (int row = 1; row <= 23; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const doorkit::Cell cell = screen.At(row, col);
        if (cell.ch == ' ') seen.WriteAt(row, col, " ", cell.attr & 0xF0);
      }
    }
    return seen.Dump(1, 23);
  };
  WriteGames(Seated(2, {}));
  Node ann(dir_, 1);
  ASSERT_TRUE(ann.ToMenu());
  ASSERT_TRUE(ann.Step("T1\r", "Your Command >"));
  ASSERT_TRUE(ann.Step("T1\r3\r", "Your Command >"));
  ann.Process().Pump(Millis(500));  // the re-read that redraws the board
  const std::string changed = looks(ann.Process().Screen());
  EXPECT_NE(changed.find("Ann Smith moved 1 to 3"), std::string::npos);
  ASSERT_TRUE(ann.Step("R", "Your Command >"));
  ann.Process().Pump(Millis(500));
  EXPECT_EQ(looks(ann.Process().Screen()), changed);
}

// The sysop's F1 and F2 end the call at once, also while the caller is typing a
// piece or a target; nothing of the half-made move reaches the game file.
TEST_F(LobbyE2e, SysopKeysAtThePieceAndTargetPromptsLeaveTheGameAlone) {
  WriteGames(Seated(2, {}));
  const std::string before = dir_.Read("quintara.dat");
  struct Case {
    const char* name;
    const char* keysToPrompt;  // at the game screen
    const char* prompt;
    const char* sysopKey;
  } cases[] = {
      {"F1 at the piece prompt", "t", " MOVE WHICH PIECE ?", "\x1bOP"},
      {"F2 at the target prompt", "t1\r", " MOVE PIECE 1 TO:", "\x1bOQ"},
  };
  for (const Case& c : cases) {
    e2e::PtyLine line;  // the caller on a serial line; the sysop at the console
    e2e::SpawnOptions o = dir_.Quintara("node1.cfg");
    o.env.push_back({"QUINTARA_COM1", line.SlavePath()});
    o.sysopConsole = true;
    e2e::PtyProcess sysop(o);
    ASSERT_TRUE(line.WaitForText("Press Any Key to Continue", kScreenWait)) << c.name;
    line.Write(" ");
    ASSERT_TRUE(line.WaitForText("Your Command >", kScreenWait)) << c.name;
    line.Write("t");
    ASSERT_TRUE(line.WaitForText("Enter which game?", kScreenWait)) << c.name;
    line.Write("1\r");
    ASSERT_TRUE(line.WaitForText("Last Move: NONE", kScreenWait)) << c.name;
    // The sysop's terminal reads what the console paints, or the door would block on it.
    sysop.Pump(Millis(200));
    line.Write(c.keysToPrompt);
    ASSERT_TRUE(line.WaitForText(c.prompt, kScreenWait)) << c.name << "\n" << line.ScreenText();
    sysop.Write(c.sysopKey);
    EXPECT_EQ(sysop.WaitExit(kScreenWait), 0) << c.name;
    EXPECT_EQ(dir_.Read("quintara.dat"), before) << c.name;
  }
}

// Every end of a call marks the node as left, not only Q: a caller who hung up,
// or whose door was ended, is no longer listed by W on another node.
TEST_F(LobbyE2e, AfterAHangUpWOnAnotherNodeNoLongerListsTheCaller) {
  Node ann(dir_, 1);
  ASSERT_TRUE(ann.ToMenu());
  Node bob(dir_, 2);
  ASSERT_TRUE(bob.ToMenu());
  ASSERT_TRUE(bob.Step("W", "Ann Smith"));
  ASSERT_TRUE(bob.Step(" ", "Your Command >"));
  ann.Process().Hangup();
  EXPECT_EQ(ann.Process().WaitExit(kScreenWait), 0);
  ASSERT_TRUE(bob.Step("W", "Press any key to continue"));
  EXPECT_EQ(bob.Process().ScreenText().find("Ann Smith"), std::string::npos)
      << bob.Process().ScreenText();
  EXPECT_NE(bob.Process().ScreenText().find("Bob Jones"), std::string::npos);
}

// P hands the call to pcquin in QUINTARA's place, with the same command line and the
// caller's line still open; without pcquin the caller is told and stays at the menu.
TEST_F(LobbyE2e, PlayZeldrikStartsPcquinInOurPlaceOrSaysItIsMissing) {
  std::filesystem::remove(dir_.PathOf("pcquin"));
  {
    Node ann(dir_, 1);
    ASSERT_TRUE(ann.ToMenu());
    ann.Send("p");
    EXPECT_TRUE(ann.Got("STAND BY.....Waking Up Zeldrik")) << ann.Process().ScreenText();
    EXPECT_TRUE(ann.Got("Zeldrik is not installed on this BBS.")) << ann.Process().ScreenText();
    EXPECT_TRUE(ann.Got("Your Command >")) << ann.Process().ScreenText();
    ann.Send("q");
    EXPECT_EQ(ann.Process().WaitExit(kScreenWait), 0);
  }
  // A stand-in that shows what it was started with, on the caller's line.
  dir_.Write("pcquin", "#!/bin/sh\nprintf 'pcquin was started with: %s\\r\\n' \"$*\"\nexit 7\n");
  std::filesystem::permissions(dir_.PathOf("pcquin"), std::filesystem::perms::owner_all);
  Node ann(dir_, 1);
  ASSERT_TRUE(ann.ToMenu());
  ann.Send("P");
  EXPECT_TRUE(ann.Got("pcquin was started with: node1.cfg")) << ann.Process().Output();
  // The process is pcquin's now: its exit status is the call's.
  EXPECT_EQ(ann.Process().WaitExit(kScreenWait), 7);
}

}  // namespace
