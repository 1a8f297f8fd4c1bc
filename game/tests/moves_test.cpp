#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "game/board.h"

namespace game {
namespace {

BoardArray Position(std::initializer_list<std::pair<int, int>> cells, int rest = 0) {
  BoardArray b{};
  for (int k = 1; k <= kCellCount; ++k) b[k] = static_cast<int16_t>(rest);
  for (auto [cell, value] : cells) b[cell] = static_cast<int16_t>(value);
  return b;
}

BoardArray Start(int players) {
  GameRecord r = NewGame("Ann", players);
  BoardArray b{};
  Rules::LoadBoard(r, b);
  return b;
}

class MovesTest : public ::testing::Test {
 protected:
  MovesTest() : table_(*NeighbourTable::Parse(GenerateNeighbourFile(), nullptr)) {}
  NeighbourTable table_;
};

TEST_F(MovesTest, LegalMoveCountsFromFixedPositions) {
  BoardArray zeldrik = Start(2);
  zeldrik[0] = 9;  // the computer opponent's board keeps 9 in entry 0
  BoardArray stray = Start(2);
  stray[0] = 1;  // entry 0 is never a cell, whatever it holds
  const BoardArray full = Position({{7, 1}, {20, 1}, {28, 2}}, 2);
  struct Case {
    const char* name;
    BoardArray board;
    int counts[4];  // per player 1-3 (index 0 unused)
  } cases[] = {
      // Every corner reaches 3 cells one step away and 5 two steps away.
      {"two-player start", Start(2), {0, 24, 24, 0}},
      {"zeldrik start", zeldrik, {0, 24, 24, 0}},
      {"entry 0 holding a piece", stray, {0, 24, 24, 0}},
      {"three-player start", Start(3), {0, 16, 16, 16}},
      {"full board", full, {0, 0, 0, 0}},
      // Crowded: only 3 (next to 7) and 20/28 sharing an edge across the holes.
      {"crowded", Position({{3, 0}, {7, 1}, {20, 0}, {28, 1}, {36, 3}}, 2), {0, 3, 23, 1}},
      {"empty board", Position({}), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (int p = 1; p <= 3; ++p) {
      EXPECT_EQ(LegalMoves(table_, c.board, p).size(), size_t(c.counts[p]))
          << c.name << " player " << p;
    }
  }
  // The crowded position, move by move: 7 reaches 3 (one step) and 20 (a jump
  // over the top hole); 28 reaches 20 one step away.
  const BoardArray crowded = Position({{3, 0}, {7, 1}, {20, 0}, {28, 1}, {36, 3}}, 2);
  EXPECT_EQ(LegalMoves(table_, crowded, 1), (std::vector<Move>{{7, 3}, {7, 20}, {28, 20}}));
}

TEST_F(MovesTest, OrderFollowsTheNeighbourFile) {
  EXPECT_EQ(LegalMoves(table_, Start(2), 1),
            (std::vector<Move>{{1, 2},   {1, 3},   {1, 4},   {1, 5},   {1, 6},   {1, 7},
                               {1, 8},   {1, 9},   {50, 41}, {50, 42}, {50, 51}, {50, 32},
                               {50, 33}, {50, 34}, {50, 43}, {50, 52}, {58, 48}, {58, 49},
                               {58, 57}, {58, 38}, {58, 39}, {58, 40}, {58, 47}, {58, 56}}));
  // Cell 1's lists written in another order: the moves follow the file, not the
  // cell numbers.
  std::string bytes = GenerateNeighbourFile();
  bytes[0] = 4, bytes[4] = 2;    // near 4 3 2
  bytes[12] = 9, bytes[20] = 5;  // far 9 6 7 8 5
  const auto shuffled = NeighbourTable::Parse(bytes, nullptr);
  ASSERT_TRUE(shuffled);
  const BoardArray one = Position({{1, 1}});
  EXPECT_EQ(LegalMoves(*shuffled, one, 1),
            (std::vector<Move>{{1, 4}, {1, 3}, {1, 2}, {1, 9}, {1, 6}, {1, 7}, {1, 8}, {1, 5}}));
}

TEST_F(MovesTest, PlayingACloneAJumpAndTheirCaptures) {
  struct Case {
    const char* name;
    Move move;
    int player;
    BoardArray start, expected;
    MoveKind kind;
  } cases[] = {
      {"clone keeps its origin",
       {1, 3},
       1,
       Position({{1, 1}, {4, 2}, {8, 2}, {9, 2}}),
       Position({{1, 1}, {3, 1}, {4, 1}, {8, 1}, {9, 2}}),
       MoveKind::kClone},
      {"jump empties its origin",
       {1, 7},
       1,
       Position({{1, 1}, {3, 2}, {13, 2}, {20, 2}}),
       Position({{7, 1}, {3, 1}, {13, 1}, {20, 2}}),
       MoveKind::kJump},
      // Over the top hole: 7 and 20 are two steps apart.
      {"jump over the hole",
       {20, 7},
       2,
       Position({{20, 2}, {6, 1}, {12, 3}, {1, 1}}),
       Position({{7, 2}, {6, 2}, {12, 2}, {1, 1}}),
       MoveKind::kJump},
      // Marks a screen left on the board are not the rules: the distance is.
      {"marks ignored",
       {1, 2},
       3,
       Position({{1, 3}, {2, 5}, {3, 4}, {5, 1}}),
       Position({{1, 3}, {2, 3}, {5, 3}}),
       MoveKind::kClone},
  };
  for (const Case& c : cases) {
    BoardArray b = c.start;
    PlayMove(table_, b, c.move, c.player);
    EXPECT_EQ(b, c.expected) << c.name;
    EXPECT_EQ(KindOf(c.move), c.kind) << c.name;
  }
}

TEST_F(MovesTest, IllegalMovesAreRefusedAndLeaveTheBoard) {
  // With a screen's marks on it: a refused move leaves even those.
  const BoardArray start = Position({{1, 1}, {3, 2}, {20, 1}, {2, 4}, {7, 5}});
  struct Case {
    const char* name;
    Move move;
    int player;
  } cases[] = {
      {"not his piece", {3, 2}, 1}, {"occupied target", {1, 3}, 1}, {"three steps", {1, 10}, 1},
      {"same cell", {1, 1}, 1},     {"off the board", {1, 59}, 1},  {"origin 0", {0, 2}, 1},
      {"player 4", {1, 2}, 4},
  };
  for (const Case& c : cases) {
    BoardArray b = start;
    EXPECT_THROW(PlayMove(table_, b, c.move, c.player), std::invalid_argument) << c.name;
    EXPECT_EQ(b, start) << c.name;
  }
}

}  // namespace
}  // namespace game
