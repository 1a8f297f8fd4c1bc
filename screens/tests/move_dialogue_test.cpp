// The piece and target dialogue on a fake caller: what it returns, what it
// leaves marked on the board, what it says and how long it pauses.
#include "screens/move_dialogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "screens/tests/screen_support.h"

namespace screens {
namespace {

// These are both the player numbers given to AskMove and the values of their pieces on the board.
// The prompts call 1 Blue and 2 Red.
constexpr int16_t kZeldrik = 1, kCaller = 2;

// Parses freshly generated neighbour data, so the tests need no board file on disk.
game::NeighbourTable Table() {
  std::string error;
  std::optional<game::NeighbourTable> t =
      game::NeighbourTable::Parse(game::GenerateNeighbourFile(), &error);
  EXPECT_TRUE(t) << error;
  return *t;
}

// Counts the cells marked as targets, 4 for one step away and 5 for two. Each true comparison adds
// 1.
int Marks(const game::BoardArray& board) {
  int n = 0;
  for (int k = 1; k <= game::kCellCount; ++k) n += board[k] == 4 || board[k] == 5;
  return n;
}

class MoveDialogueTest : public ::testing::Test {
 protected:
  MoveDialogueTest() {
    board_.fill(0);
    board_[1] = board_[50] = kCaller;
    board_[16] = kZeldrik;
  }

  // All the keys are queued before the dialogue starts, so they must hold every answer it will ask
  // for. The fake clock only ever adds up, so the pause is the difference over the call. redraws_
  // also adds up from call to call, while out_ holds the latest call alone.
  std::optional<game::Move> Ask(const std::string& keys, int player = kCaller) {
    sd_.world.port->Type(keys);
    const int64_t before = sd_.world.clock.waitedMillis;
    std::optional<game::Move> m = AskMove(*sd_.door, rules_, board_, player, [&] { ++redraws_; });
    pausedMillis_ = sd_.world.clock.waitedMillis - before;
    out_ = sd_.Take();
    return m;
  }

  // Must stay declared above rules_, which is built from it: members are initialised in the order
  // they are declared.
  game::NeighbourTable table_ = Table();
  game::Rules rules_{table_};
  game::BoardArray board_{};
  testing::ScreenDoor sd_;
  int redraws_ = 0;
  int64_t pausedMillis_ = 0;
  std::string out_;
};

TEST_F(MoveDialogueTest, AnswersEndInAMoveOrInNone) {
  // A cell two steps from cell 1, so that a long move is tried as well as the short one to 4.
  const int far = table_.Of(1).far[0];
  struct Case {
    std::string keys;
    std::optional<game::Move> move;
    const char* said;  // nullptr: no refusal
    int redraws;
    bool marked;  // targets still marked when it returns
  };
  // A refused target is asked for again in the same call: "1, 30, 4" still ends in the move 1 to
  // 4. A refused piece ends the call with no move and no redraw. Showing the targets costs one
  // redraw, and quitting after that a second one without marks. "x" ends just like 0.
  const Case cases[] = {
      {"1\r4\r", game::Move{1, 4}, nullptr, 1, true},
      {"01\r" + std::to_string(far) + "\r", game::Move{1, far}, nullptr, 1, true},
      {"1\r30\r4\r", game::Move{1, 4}, "Sorry, invalid move!, TRY AGAIN", 1, true},
      {"1\r99\r0\r", std::nullopt, "Sorry, invalid move!, TRY AGAIN", 2, false},
      {"1\r0\r", std::nullopt, nullptr, 2, false},
      {"0\r", std::nullopt, nullptr, 1, false},
      {"x\r", std::nullopt, nullptr, 1, false},
      {"59\r", std::nullopt, "INVALID SELECTION, TRY AGAIN", 0, false},
      {"-1\r", std::nullopt, "INVALID SELECTION, TRY AGAIN", 0, false},
      {"16\r", std::nullopt, "NOT YOUR PIECE, TRY AGAIN", 0, false},
      {"2\r", std::nullopt, "NOT YOUR PIECE, TRY AGAIN", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // A call that ends in a move leaves its marks on the board, so each case has to start from a
    // fresh one.
    board_.fill(0);
    board_[1] = board_[50] = kCaller;
    board_[16] = kZeldrik;
    redraws_ = 0;
    EXPECT_EQ(Ask(c.keys), c.move);
    EXPECT_EQ(redraws_, c.redraws);
    EXPECT_EQ(Marks(board_) > 0, c.marked);
    if (c.said) {
      EXPECT_NE(out_.find(c.said), std::string::npos);
    }
    // Refusals other than the expected one must not appear, and with nullptr none of the three
    // may.
    for (const char* refusal : {"Sorry, invalid move!", "INVALID SELECTION", "NOT YOUR PIECE"}) {
      if (c.said == nullptr || std::string(c.said).find(refusal) == std::string::npos) {
        EXPECT_EQ(out_.find(refusal), std::string::npos) << refusal;
      }
    }
    // The pieces never change here: the rules make the move.
    EXPECT_EQ(board_[1], kCaller);
    EXPECT_EQ(board_[16], kZeldrik);
  }
}

TEST_F(MoveDialogueTest, MarksAreTheEmptyCellsOneAndTwoStepsAway) {
  // Answering with a near cell ends the call in a move, which is what leaves the marks in place to
  // be looked at.
  ASSERT_TRUE(Ask("50\r" + std::to_string(table_.Of(50).near[0]) + "\r"));
  for (int k = 1; k <= game::kCellCount; ++k) {
    const int d = game::CellDistance(50, k);
    // Pieces are tested first, since they keep their value at any distance, cell 50 itself
    // included.
    const int16_t want = board_[k] == kCaller || board_[k] == kZeldrik ? board_[k]
                         : d == 1                                      ? 4
                         : d == 2                                      ? 5
                                                                       : 0;
    EXPECT_EQ(board_[k], want) << "cell " << k;
  }
}

TEST_F(MoveDialogueTest, PromptsNameThePlayersColourAndThePieceAsTyped) {
  // Typed with a leading zero to show that the second prompt repeats "01" and not the number 1.
  Ask("01\r0\r");
  EXPECT_NE(out_.find(" MOVE WHICH PIECE ? \x1b[0;36m(You are Red. 1 thru 58, 0 = Quit) "
                      "\x1b[1;36m> "),
            std::string::npos);
  EXPECT_NE(out_.find(" MOVE PIECE 01 TO: \x1b[0;36m(Valid moves in yellow or white. "
                      "0 = Quit) \x1b[1;36m> "),
            std::string::npos);
  Ask("0\r", kZeldrik);
  EXPECT_NE(out_.find("(You are Blue."), std::string::npos);
  // Whatever was said, the message line is blank when the dialogue gives up.
  EXPECT_EQ(sd_.door->Screen().RowText(22).substr(1, 73), std::string(73, ' '));
}

TEST_F(MoveDialogueTest, RefusalsPauseOneOrTwoSeconds) {
  struct Case {
    const char* keys;
    int ticks;
  };
  // The last case refuses one target and then quits, and still expects 36 ticks, so quitting adds
  // no pause of its own.
  for (const Case& c : {Case{"59\r", 18}, Case{"16\r", 36}, Case{"1\r30\r0\r", 36}}) {
    Ask(c.keys);
    // A tick is 1/18.2 s; the fake clock counts every wait.
    EXPECT_NEAR(pausedMillis_, c.ticks * 1000 / 18.2, 60) << c.keys;
  }
}

}  // namespace
}  // namespace screens
