#include "opponent/zeldrik_move.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "doorkit/testing/fakes.h"

namespace opponent {
namespace {

using game::BoardArray;
using game::Move;

// Zeldrik's pieces (1), the caller's (2), every other cell empty, entry 0 = 9.
BoardArray Position(std::initializer_list<int> zeldrik, std::initializer_list<int> caller) {
  BoardArray b{};
  b[0] = kNoCell;
  for (int c : zeldrik) b[c] = kZeldrik;
  for (int c : caller) b[c] = kCaller;
  return b;
}

std::string Text(const std::optional<Move>& m) {
  return m ? std::to_string(m->from) + "-" + std::to_string(m->to) : "none";
}

class ZeldrikMoveTest : public ::testing::Test {
 protected:
  ZeldrikMoveTest()
      : table_(*game::NeighbourTable::Parse(game::GenerateNeighbourFile(), nullptr)) {}
  game::NeighbourTable table_;
};

TEST_F(ZeldrikMoveTest, ChoiceFollowsTheScoresTiesAndTheBook) {
  const BoardArray start = ZeldrikStartingBoard();
  // 1-4 Zeldrik's: the first candidate is the jump 1-5, which leaves three of
  // its own pieces exposed.
  const BoardArray block = Position({1, 2, 3, 4}, {16, 24, 54});
  // The same block hemmed in by the caller: no clone anywhere, every jump but
  // the first (2-10, score -1) scores 0 or less.
  const BoardArray hemmed = Position({1, 2, 3, 4}, {5, 6, 7, 8, 9});
  // Jumps from 1 to 5, 7 and 8 each convert two; 58's clones convert one.
  const BoardArray jumps = Position({1, 58}, {2, 3, 4, 6, 47});
  // As above, but the clone 58-57 converts two as well.
  const BoardArray clone = Position({1, 58}, {2, 3, 4, 6, 47, 56});
  struct Case {
    const char* name;
    BoardArray board;
    int turn, style;
    const char* expected;
  } cases[] = {
      {"book, first turn, style 1", start, 1, 1, "1-3"},
      {"book, ninth turn, style 5", start, 9, 5, "50-51"},
      {"tenth turn: the first of equal clones", start, 10, 1, "1-2"},
      {"clone of score 0 displaces the first jump", block, 10, 1, "2-5"},
      {"negative first jump is played", hemmed, 10, 1, "2-10"},
      {"no book entry usable: the search's move", hemmed, 1, 1, "2-10"},
      {"later jumps of equal score do not displace", jumps, 10, 1, "1-5"},
      {"clone of equal score displaces a jump", clone, 10, 1, "58-57"},
      {"a converting move beats the book", clone, 1, 1, "58-57"},
      {"a score of 1 beats the book", Position({1, 50, 58}, {4, 16, 24, 54}), 1, 5, "1-3"},
      {"book target taken: next entry", Position({1, 3, 50, 58}, {16, 24, 54}), 1, 1, "58-48"},
      {"book origin lost: next entry", Position({1, 58}, {16, 24, 50, 54}), 1, 5, "1-2"},
      {"no piece can move", Position({1}, {2, 3, 4, 5, 6, 7, 8, 9}), 1, 1, "none"},
      {"no piece left", Position({}, {16, 24, 54}), 1, 1, "none"},
  };
  for (const Case& c : cases) {
    // A neighbour list's 0 slots name entry 0, which is never empty and never a
    // piece, whatever it holds.
    for (int16_t entry0 : {kNoCell, int16_t{0}, int16_t{1}, int16_t{2}}) {
      BoardArray b = c.board;
      b[0] = entry0;
      EXPECT_EQ(Text(ChooseZeldrikMove(b, table_, c.turn, c.style)), c.expected)
          << c.name << ", entry 0 holding " << entry0;
    }
  }
}

TEST_F(ZeldrikMoveTest, SearchKeepsTheFallbackAtScore0) {
  const BoardArray hemmed = Position({1, 2, 3, 4}, {5, 6, 7, 8, 9});
  const Search s = SearchBestMove(hemmed, table_);
  EXPECT_EQ(s.best, (Move{2, 10}));
  EXPECT_EQ(s.bestKind, game::MoveKind::kJump);
  EXPECT_EQ(s.bestScore, 0);  // its own score of -1 is never recorded

  // Every style's book: nine clones from the starting cells, each cell next to
  // its origin, all different.
  for (int style = 1; style <= kOpeningStyles; ++style) {
    const auto& book = OpeningBook(style);
    for (size_t i = 0; i < book.size(); ++i) {
      EXPECT_EQ(game::KindOf(book[i]), game::MoveKind::kClone) << style << " " << i;
      EXPECT_EQ(game::CellDistance(book[i].from, book[i].to), 1) << style << " " << i;
      for (size_t j = 0; j < i; ++j) EXPECT_NE(book[i], book[j]) << style;
    }
  }
}

TEST_F(ZeldrikMoveTest, PlayingTheMoveAndTheGameEnds) {
  // Shown first with its targets marked, then made: a jump empties its origin
  // and takes the caller's pieces next to the target.
  BoardArray b = Position({1, 50, 58}, {3, 13, 20});
  game::Rules(table_).MarkTargets(b, 1);
  EXPECT_EQ(PlayZeldrikMove(b, table_, {1, 7}), game::Settled::kPlayOn);
  EXPECT_EQ(b, Position({7, 3, 13, 50, 58}, {20}));

  // The move that fills the board ends the game.
  BoardArray full{};
  full.fill(kCaller);
  full[0] = kNoCell;
  full[1] = kZeldrik;
  full[2] = game::kEmpty;
  EXPECT_EQ(PlayZeldrikMove(full, table_, {1, 2}), game::Settled::kGameOver);
  const game::PieceCounts c = game::Rules::CountPieces(full);
  EXPECT_EQ(c.c1, 5);  // 1, 2 and the taken 3, 5, 6
  EXPECT_EQ(c.c2, 53);

  // Zeldrik without a move: the caller gets every empty cell.
  BoardArray stuck = ZeldrikStartingBoard();
  GiveEmptyCells(stuck, kCaller);
  EXPECT_EQ(game::Rules::CountPieces(stuck).c2, 55);
  EXPECT_EQ(stuck[0], kNoCell);
}

TEST(OpeningStyleTest, LastDigitOfTheRoundedSecondsSinceMidnight) {
  struct Case {
    int64_t millis;
    int style;
  } cases[] = {
      {0, 1},        {1000, 1}, {2000, 2}, {3499, 2},     {5000, 3},     {7000, 4},
      {9000, 5},     {8499, 5}, {8500, 5}, {43209499, 5}, {43209500, 1},  // rounds up to 43210
      {86399999, 1},  // the last moment of the day rounds to 86400
  };
  doorkit::testing::FakeClock clock;
  for (const Case& c : cases) {
    clock.Set({2026, 12, 31, c.millis});
    EXPECT_EQ(ChooseOpeningStyle(clock), c.style) << c.millis;
  }
}

}  // namespace
}  // namespace opponent
