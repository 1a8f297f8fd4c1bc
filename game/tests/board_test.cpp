/*
 * Checks the board's geometry, the neighbour table parsed from file bytes, and the move rules, all
 * against fixed expected values. A board array holds a player's number in entries 1 to 58, or 0
 * for an empty cell; Blue, Red and Green in the comments are players 1, 2 and 3. The rule tests
 * follow a move through MarkTargets, ApplyMove and SettleMove, or call AdvanceTurn alone to see
 * who is due next. Their table comes from GenerateNeighbourFile, so when the geometry tests fail
 * too, look there first.
 */
#include "game/board.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace game {
namespace {

namespace fs = std::filesystem;

// The board as published with the game: position and neighbour lists of every cell.
struct TableRow {
  // Cells that touch lie two rows apart in one column, or one row apart in adjacent columns: cell
  // 1 at column 4, row 1 touches 2 at (3,2), 3 at (4,3) and 4 at (5,2). `near` is one step away,
  // `far` two.
  int cell, col, row;
  std::vector<int> near, far;
};
// No cell lies at (4,7), (3,10) or (5,10), and these holes shorten the lists around them: cell 20
// at (4,9) borders all three and is left with 19, 21 and 28 as near cells.
const TableRow kPublishedTable[] = {
    {1, 4, 1, {2, 3, 4}, {5, 6, 7, 8, 9}},
    {2, 3, 2, {1, 3, 5, 6}, {4, 7, 8, 10, 11, 12}},
    {3, 4, 3, {1, 2, 4, 6, 7, 8}, {5, 9, 11, 12, 13, 14}},
    {4, 5, 2, {1, 3, 8, 9}, {2, 6, 7, 13, 14, 15}},
    {5, 2, 3, {2, 6, 10, 11}, {1, 3, 7, 12, 16, 17, 18}},
    {6, 3, 4, {2, 3, 5, 7, 11, 12}, {1, 4, 8, 10, 13, 17, 18, 19}},
    {7, 4, 5, {3, 6, 8, 12, 13}, {1, 2, 4, 5, 9, 11, 14, 18, 19, 20, 21, 22}},
    {8, 5, 4, {3, 4, 7, 9, 13, 14}, {1, 2, 6, 12, 15, 21, 22, 23}},
    {9, 6, 3, {4, 8, 14, 15}, {1, 3, 7, 13, 22, 23, 24}},
    {10, 1, 4, {5, 11, 16, 17}, {2, 6, 12, 18, 25, 26}},
    {11, 2, 5, {5, 6, 10, 12, 17, 18}, {2, 3, 7, 16, 19, 25, 26, 27}},
    {12, 3, 6, {6, 7, 11, 18, 19}, {2, 3, 5, 8, 10, 13, 17, 20, 21, 26, 27}},
    {13, 5, 6, {7, 8, 14, 21, 22}, {3, 4, 6, 9, 12, 15, 19, 20, 23, 29, 30}},
    {14, 6, 5, {8, 9, 13, 15, 22, 23}, {3, 4, 7, 21, 24, 29, 30, 31}},
    {15, 7, 4, {9, 14, 23, 24}, {4, 8, 13, 22, 30, 31}},
    {16, 0, 5, {10, 17, 25}, {5, 11, 18, 26, 32}},
    {17, 1, 6, {10, 11, 16, 18, 25, 26}, {5, 6, 12, 19, 27, 32, 33}},
    {18, 2, 7, {11, 12, 17, 19, 26, 27}, {5, 6, 7, 10, 16, 20, 25, 32, 33, 34}},
    {19, 3, 8, {12, 18, 20, 27}, {6, 7, 11, 13, 17, 21, 26, 28, 33, 34, 35}},
    {20, 4, 9, {19, 21, 28}, {7, 12, 13, 18, 22, 27, 29, 34, 35, 36, 37, 38}},
    {21, 5, 8, {13, 20, 22, 29}, {7, 8, 12, 14, 19, 23, 28, 30, 37, 38, 39}},
    {22, 6, 7, {13, 14, 21, 23, 29, 30}, {7, 8, 9, 15, 20, 24, 31, 38, 39, 40}},
    {23, 7, 6, {14, 15, 22, 24, 30, 31}, {8, 9, 13, 21, 29, 39, 40}},
    {24, 8, 5, {15, 23, 31}, {9, 14, 22, 30, 40}},
    {25, 0, 7, {16, 17, 26, 32}, {10, 11, 18, 27, 33, 41}},
    {26, 1, 8, {17, 18, 25, 27, 32, 33}, {10, 11, 12, 16, 19, 34, 41, 42}},
    {27, 2, 9, {18, 19, 26, 33, 34}, {11, 12, 17, 20, 25, 28, 32, 35, 41, 42, 43}},
    {28, 4, 11, {20, 35, 36, 37}, {19, 21, 27, 29, 34, 38, 43, 44, 45, 46, 47}},
    {29, 6, 9, {21, 22, 30, 38, 39}, {13, 14, 20, 23, 28, 31, 37, 40, 47, 48, 49}},
    {30, 7, 8, {22, 23, 29, 31, 39, 40}, {13, 14, 15, 21, 24, 38, 48, 49}},
    {31, 8, 7, {23, 24, 30, 40}, {14, 15, 22, 29, 39, 49}},
    {32, 0, 9, {25, 26, 33, 41}, {16, 17, 18, 27, 34, 42, 50}},
    {33, 1, 10, {26, 27, 32, 34, 41, 42}, {17, 18, 19, 25, 35, 43, 50, 51}},
    {34, 2, 11, {27, 33, 35, 42, 43}, {18, 19, 20, 26, 28, 32, 36, 41, 44, 50, 51, 52}},
    {35, 3, 12, {28, 34, 36, 43, 44}, {19, 20, 27, 33, 37, 42, 45, 46, 51, 52, 53}},
    {36, 4, 13, {28, 35, 37, 44, 45, 46}, {20, 34, 38, 43, 47, 52, 53, 54, 55, 56}},
    {37, 5, 12, {28, 36, 38, 46, 47}, {20, 21, 29, 35, 39, 44, 45, 48, 55, 56, 57}},
    {38, 6, 11, {29, 37, 39, 47, 48}, {20, 21, 22, 28, 30, 36, 40, 46, 49, 56, 57, 58}},
    {39, 7, 10, {29, 30, 38, 40, 48, 49}, {21, 22, 23, 31, 37, 47, 57, 58}},
    {40, 8, 9, {30, 31, 39, 49}, {22, 23, 24, 29, 38, 48, 58}},
    {41, 0, 11, {32, 33, 42, 50}, {25, 26, 27, 34, 43, 51}},
    {42, 1, 12, {33, 34, 41, 43, 50, 51}, {26, 27, 32, 35, 44, 52}},
    {43, 2, 13, {34, 35, 42, 44, 51, 52}, {27, 28, 33, 36, 41, 45, 50, 53}},
    {44, 3, 14, {35, 36, 43, 45, 52, 53}, {28, 34, 37, 42, 46, 51, 54, 55}},
    {45, 4, 15, {36, 44, 46, 53, 54, 55}, {28, 35, 37, 43, 47, 52, 56}},
    {46, 5, 14, {36, 37, 45, 47, 55, 56}, {28, 35, 38, 44, 48, 53, 54, 57}},
    {47, 6, 13, {37, 38, 46, 48, 56, 57}, {28, 29, 36, 39, 45, 49, 55, 58}},
    {48, 7, 12, {38, 39, 47, 49, 57, 58}, {29, 30, 37, 40, 46, 56}},
    {49, 8, 11, {39, 40, 48, 58}, {29, 30, 31, 38, 47, 57}},
    {50, 0, 13, {41, 42, 51}, {32, 33, 34, 43, 52}},
    {51, 1, 14, {42, 43, 50, 52}, {33, 34, 35, 41, 44, 53}},
    {52, 2, 15, {43, 44, 51, 53}, {34, 35, 36, 42, 45, 50, 54}},
    {53, 3, 16, {44, 45, 52, 54}, {35, 36, 43, 46, 51, 55}},
    {54, 4, 17, {45, 53, 55}, {36, 44, 46, 52, 56}},
    {55, 5, 16, {45, 46, 54, 56}, {36, 37, 44, 47, 53, 57}},
    {56, 6, 15, {46, 47, 55, 57}, {36, 37, 38, 45, 48, 54, 58}},
    {57, 7, 14, {47, 48, 56, 58}, {37, 38, 39, 46, 49, 55}},
    {58, 8, 13, {48, 49, 57}, {38, 39, 40, 47, 56}},
};

// Drops the zeros that pad a short list and forgets the order, so lists compare by content alone.
// Gaps and repeated entries vanish here too; a test that cares about slots has to look at the
// record itself.
std::set<int> Entries(std::span<const int16_t> list) {
  std::set<int> out;
  for (int16_t v : list) {
    if (v != 0) out.insert(v);
  }
  return out;
}

TEST(BoardGeometryTest, GeneratedNeighbourFileMatchesThePublishedTable) {
  const std::string file = GenerateNeighbourFile();
  ASSERT_EQ(file.size(), 58u * 36);
  std::string error;
  const auto table = NeighbourTable::Parse(file, &error);
  ASSERT_TRUE(table) << error;
  // The loop below walks the expected rows, so a row missing from the table would go unchecked
  // without this count.
  ASSERT_EQ(std::size(kPublishedTable), 58u);
  for (const TableRow& row : kPublishedTable) {
    EXPECT_EQ(CellPositions()[row.cell].col, row.col) << row.cell;
    EXPECT_EQ(CellPositions()[row.cell].row, row.row) << row.cell;
    const NeighbourRecord& rec = table->Of(row.cell);
    EXPECT_EQ(Entries(rec.near), std::set<int>(row.near.begin(), row.near.end())) << row.cell;
    EXPECT_EQ(Entries(rec.far), std::set<int>(row.far.begin(), row.far.end())) << row.cell;
    // Filled from the front, 0 only in the slots left over.
    EXPECT_NE(rec.near[row.near.size() - 1], 0) << row.cell;
    // A full list of six has no slot after its last entry; testing the size first keeps the index
    // inside the array.
    EXPECT_TRUE(row.near.size() == 6 || rec.near[row.near.size()] == 0);
  }
}

TEST(BoardGeometryTest, RelationsAreSymmetricAndMatchTheDistance) {
  const auto table = NeighbourTable::Parse(GenerateNeighbourFile(), nullptr);
  ASSERT_TRUE(table);
  for (int a = 1; a <= 58; ++a) {
    for (int b = 1; b <= 58; ++b) {
      EXPECT_EQ(CellDistance(a, b), CellDistance(b, a));
      // count() on a set is 0 or 1, so this compares "a lists b" with "b lists a" for every pair.
      EXPECT_EQ(Entries(table->Of(a).near).count(b), Entries(table->Of(b).near).count(a));
      EXPECT_EQ(Entries(table->Of(a).far).count(b), Entries(table->Of(b).far).count(a));
    }
  }
  struct Case {
    int a, b, distance;
  } cases[] = {{20, 28, 1}, {7, 20, 2}, {19, 21, 2}, {1, 54, 8}, {16, 24, 8}, {5, 5, 0}};
  // Distance goes by position and ignores the holes. Cells 7 and 20 are 2 apart, four rows in one
  // column, though the way from cell to cell around the hole, such as 7, 12, 19, 20, takes three
  // steps. Cells 1 and 54 are 16 rows apart in one column, hence 8.
  for (const Case& c : cases) EXPECT_EQ(CellDistance(c.a, c.b), c.distance) << c.a << "-" << c.b;
  struct Counts {
    int cell;
    size_t near, far;
  } counts[] = {{1, 3, 5}, {7, 5, 12}, {20, 3, 12}, {36, 6, 10}};
  // Edges and holes both cost entries: cell 36 has all six near cells, but two of its twelve far
  // positions are holes, which leaves 10.
  for (const Counts& c : counts) {
    EXPECT_EQ(Entries(table->Of(c.cell).near).size(), c.near) << c.cell;
    EXPECT_EQ(Entries(table->Of(c.cell).far).size(), c.far) << c.cell;
  }
}

TEST(NeighbourTableTest, DamagedFilesAreRefusedWithAReason) {
  const std::string good = GenerateNeighbourFile();
  // Overwrites one entry in a copy of the good file. A record is 18 two-byte numbers, low byte
  // first: slots 0 to 5 are near, 6 to 17 far. Cell 58, slot 17 is at 57 * 36 + 34 = 2086, the
  // last two bytes of the 2088.
  auto withEntry = [&](int cell, int slot, int16_t value) {
    std::string bytes = good;
    const size_t at = size_t(cell - 1) * 36 + 2 * size_t(slot);
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"entry 99", withEntry(3, 0, 99)},
      {"entry -1", withEntry(58, 17, -1)},
      {"cell listing itself", withEntry(1, 3, 1)},
      {"near one way only", withEntry(1, 3, 58)},  // 58 does not list 1
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(NeighbourTable::Parse(c.bytes, &error)) << c.name;
    // Parse is given bytes and no path, so the file name in the message has to come from Parse
    // itself.
    EXPECT_NE(error.find("board1.dat"), std::string::npos) << c.name << ": " << error;
  }
}

TEST(NeighbourTableTest, LoadKeepsTheFilesEntryOrder) {
  char tmpl[] = "/tmp/quintara_b1_XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const std::string path = dir + "/board1.dat";
  std::string error;
  EXPECT_FALSE(NeighbourTable::Load(path, RealFileCalls(), &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;

  // Cell 1's near list written as 4 3 2, and a longer file than needed.
  std::string bytes = GenerateNeighbourFile() + "trailing";
  // Entries are two bytes wide, so bytes 0 and 4 are the low halves of slots 0 and 2: 2 3 4
  // becomes 4 3 2. The set of neighbours is unchanged, so the table stays symmetric and is
  // accepted.
  bytes[0] = 4, bytes[4] = 2;
  // The unnamed stream is closed at the end of this statement, so the bytes are written out before
  // Load opens the file.
  std::ofstream(path, std::ios::binary) << bytes;
  const auto table = NeighbourTable::Load(path, RealFileCalls(), &error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(table->Of(1).near, (std::array<int16_t, 6>{4, 3, 2, 0, 0, 0}));
  fs::remove_all(dir);
}

// A board from (cell, value) pairs, every other cell holding `rest`.
BoardArray Board(std::initializer_list<std::pair<int, int>> cells, int rest = 0) {
  BoardArray b{};
  // Entry 0 stays 0 whatever `rest` is, since it stands for no cell; the pairs are applied
  // afterwards and win over `rest`.
  for (int k = 1; k <= 58; ++k) b[k] = static_cast<int16_t>(rest);
  for (auto [cell, v] : cells) b[cell] = static_cast<int16_t>(v);
  return b;
}

// A game under way with Ann as player 1, Bob as 2 and Cy as 3, and Ann to move. The turn is held
// as a copy of a seat's name, so tests change it by assigning a name.
GameRecord InPlay(int players) {
  GameRecord r = NewGame("Ann", players);
  r.player2 = "Bob";
  if (players == 3) r.player3 = "Cy";
  r.turnName = r.player1;
  r.status = "12-31-2026";
  r.playerCount = 0;
  return r;
}

class RulesTest : public ::testing::Test {
 protected:
  RulesTest() : table_(*NeighbourTable::Parse(GenerateNeighbourFile(), nullptr)), rules_(table_) {}

  std::set<int> Marked(const BoardArray& b, int mark) const {
    std::set<int> out;
    for (int k = 1; k <= 58; ++k) {
      if (b[k] == mark) out.insert(k);
    }
    return out;
  }

  // Members are initialised in the order declared, so table_ must stay above rules_, whose
  // constructor is handed it.
  NeighbourTable table_;
  Rules rules_;
};

TEST_F(RulesTest, MarkingTargetsAndValidatingChoices) {
  GameRecord r = NewGame("Ann", 2);
  BoardArray b{};
  b[0] = 77;  // entry 0 is never a cell and never touched
  Rules::LoadBoard(r, b);
  EXPECT_EQ(b[0], 77);
  rules_.MarkTargets(b, 1);
  EXPECT_EQ(Marked(b, kNearMark), (std::set<int>{2, 3, 4}));
  EXPECT_EQ(Marked(b, kFarMark), (std::set<int>{5, 6, 7, 8, 9}));
  // The refused numbers are those outside 1 to 58, the piece's own cell 1, and cells 10 and 24,
  // which are 3 and 4 steps away. Below, 3 is accepted as a near target and 7 as a far one.
  for (int t : {0, 59, 99, -1, 1, 10, 24}) EXPECT_FALSE(Rules::ValidTarget(b, t)) << t;
  for (int t : {3, 7}) EXPECT_TRUE(Rules::ValidTarget(b, t)) << t;
  Rules::ClearTargets(b);
  Rules::StoreBoard(b, r);
  EXPECT_EQ(r.cells, NewGame("Ann", 2).cells);

  // Out of range, empty (2) and not player 1's (16) are all refused.
  for (int n : {0, 59, -3, 2, 16}) EXPECT_FALSE(Rules::ValidPiece(b, n, 1)) << n;
  EXPECT_TRUE(Rules::ValidPiece(b, 50, 1));

  // Hemmed in: every cell within reach taken, nothing is marked.
  BoardArray full =
      Board({{16, 1}, {10, 2}, {17, 2}, {25, 2}, {5, 1}, {11, 1}, {18, 2}, {26, 2}, {32, 1}});
  const BoardArray before = full;
  // Cell 16 has three near and five far cells, all occupied, some by its own side; either side's
  // piece blocks a target.
  rules_.MarkTargets(full, 16);
  EXPECT_EQ(full, before);
}

TEST_F(RulesTest, CloneAndJumpCaptureOnlyTheTargetsNearCells) {
  struct Case {
    const char* name;
    int players, piece, target, mover;
    BoardArray start, expected;
  } cases[] = {
      // Clone 1 -> 3: 1 keeps its piece; 2, 4, 7 are next to 3, 5 and 9 are not.
      {"clone", 2, 1, 3, 1, Board({{1, 1}, {2, 2}, {4, 2}, {7, 2}, {5, 2}, {9, 2}}),
       Board({{1, 1}, {3, 1}, {2, 1}, {4, 1}, {7, 1}, {5, 2}, {9, 2}})},
      // Jump 1 -> 7: 1 is left empty; both opponents next to 7 change sides.
      {"jump, three players", 3, 1, 7, 1,
       Board({{1, 1}, {3, 2}, {6, 3}, {12, 3}, {13, 1}, {2, 2}, {20, 3}}),
       Board({{7, 1}, {3, 1}, {6, 1}, {12, 1}, {13, 1}, {2, 2}, {20, 3}})},
      // Player 2 jumping 20 -> 7 over the hole.
      {"jump over the hole", 2, 20, 7, 2, Board({{20, 2}, {8, 1}, {28, 1}}),
       Board({{7, 2}, {8, 2}, {28, 1}})},
  };
  for (Case& c : cases) {
    GameRecord r = InPlay(c.players);
    BoardArray b = c.start;
    rules_.MarkTargets(b, c.piece);
    // The marks made just above are what ValidTarget reads, so marking has to come first.
    ASSERT_TRUE(Rules::ValidTarget(b, c.target)) << c.name;
    bool recorded = false;
    rules_.ApplyMove(b, r, c.piece, c.target, c.mover, [&] {
      // Recorded after the marks are cleared and before any capture.
      recorded = true;
      EXPECT_EQ(b[c.target], c.mover);
      EXPECT_TRUE(Marked(b, kNearMark).empty() && Marked(b, kFarMark).empty());
      for (int16_t e : table_.Of(c.target).near) {
        if (e != 0 && e != c.piece) {
          EXPECT_EQ(b[e], c.start[e]) << c.name << " cell " << e;
        }
      }
    });
    EXPECT_TRUE(recorded);
    EXPECT_EQ(b, c.expected) << c.name;
    // ApplyMove also writes the finished board into the record, captures included, so reading it
    // back must give the same cells.
    BoardArray stored{};
    Rules::LoadBoard(r, stored);
    EXPECT_EQ(stored, c.expected) << c.name;
  }
}

TEST_F(RulesTest, FullBoardEndsTheGameWithEveryoneStillOnIt) {
  GameRecord r = InPlay(2);
  BoardArray b = Board({{1, 2}, {58, 0}, {57, 1}}, 2);
  // Blue now holds 30 to 57 and Red 1 to 29, with 58 empty. Cloning 57 to 58 fills the board and
  // captures nothing, since 48, 49 and 57 are Blue already: 29 each. The turn name stays Ann
  // because the game ends before the turn moves on.
  for (int k = 30; k < 57; ++k) b[k] = 1;
  rules_.MarkTargets(b, 57);
  rules_.ApplyMove(b, r, 57, 58, 1, {});
  EXPECT_EQ(rules_.SettleMove(b, r, 1), Settled::kGameOver);
  const PieceCounts c = Rules::CountPieces(b);
  EXPECT_EQ(c.c1 + c.c2, 58);
  EXPECT_GT(c.c2, 0);
  EXPECT_EQ(r.turnName, "Ann");
}

TEST_F(RulesTest, TwoPlayerWipeOutGivesTheEmptyCellsToTheMover) {
  GameRecord r = InPlay(2);
  BoardArray b = Board({{1, 1}, {2, 2}});
  rules_.MarkTargets(b, 1);
  rules_.ApplyMove(b, r, 1, 3, 1, {});
  // The clone to 3 captures Red's only piece on 2. Blue then holds 1, 2 and 3, and settling hands
  // over the other 55 cells, which makes 58.
  EXPECT_EQ(rules_.SettleMove(b, r, 1), Settled::kGameOver);
  EXPECT_EQ(Rules::CountPieces(b).c1, 58);
  EXPECT_EQ(Rules::DecideWinner(Rules::CountPieces(b), r), "Ann");
}

TEST_F(RulesTest, TwoPlayerBlockedOpponentEndsTheGameAndCanStillWin) {
  // Cell 54 is the only empty cell; everything within two steps of it is Blue's,
  // everything else Red's. Red is due next and cannot move.
  BoardArray b =
      Board({{54, 0}, {36, 1}, {44, 1}, {45, 1}, {46, 1}, {52, 1}, {53, 1}, {55, 1}, {56, 1}}, 2);
  GameRecord r = InPlay(2);
  EXPECT_FALSE(rules_.HasPossiblePlay(b, 2));
  EXPECT_TRUE(rules_.HasPossiblePlay(b, 1));
  // turnName still names Ann, who has just moved, so Bob is the one tested. With two players a
  // blocked opponent ends the game, and cell 54 goes to Blue: 8 + 1 = 9 against 49, so the blocked
  // side wins.
  EXPECT_EQ(rules_.AdvanceTurn(b, r), Settled::kGameOver);
  EXPECT_EQ(b[54], 1);
  const PieceCounts c = Rules::CountPieces(b);
  EXPECT_EQ(c.c1, 9);
  EXPECT_EQ(c.c2, 49);
  EXPECT_EQ(Rules::DecideWinner(c, r), "Bob");

  // Blue blocked after Red's move: the empty cells become Red's.
  BoardArray mirror = b;
  // 3 - v swaps players 1 and 2. Cell 54 was filled by the call above, so it has to be emptied
  // again to leave Red a move and Blue none.
  for (int k = 1; k <= 58; ++k) mirror[k] = static_cast<int16_t>(3 - mirror[k]);
  mirror[54] = 0;
  r.turnName = r.player2;
  EXPECT_EQ(rules_.AdvanceTurn(mirror, r), Settled::kGameOver);
  EXPECT_EQ(mirror[54], 2);
}

TEST_F(RulesTest, ThreePlayerEliminationsAndTurnsPassingOver) {
  GameRecord r = InPlay(3);
  // Blue clones 1 -> 3 taking Red's last piece on 2; Green plays on.
  BoardArray b = Board({{1, 1}, {2, 2}, {58, 3}});
  rules_.MarkTargets(b, 1);
  // Cell 2 is next to 3, so Red loses its only piece. SettleMove writes the elimination over the
  // player's name in the record, and the steps below rely on that staying there.
  rules_.ApplyMove(b, r, 1, 3, 1, {});
  EXPECT_EQ(rules_.SettleMove(b, r, 1), Settled::kPlayOn);
  EXPECT_EQ(r.player2, "ELIMINATED");
  EXPECT_EQ(r.turnName, "Cy");  // the eliminated seat is passed over

  // Green's move: the turn goes to Blue, still written ELIMINATED over Red.
  rules_.MarkTargets(b, 58);
  rules_.ApplyMove(b, r, 58, 49, 3, {});
  EXPECT_EQ(rules_.SettleMove(b, r, 3), Settled::kPlayOn);
  EXPECT_EQ(r.turnName, "Ann");

  // Green takes Blue's last pieces: the second elimination ends the game.
  b = Board({{1, 1}, {3, 1}, {5, 3}});
  r.turnName = r.player3;
  rules_.MarkTargets(b, 5);
  // Cells 1 and 3 both touch 2, so this clone takes all of Blue's pieces. Red is already marked as
  // eliminated in r, which makes Blue the second.
  rules_.ApplyMove(b, r, 5, 2, 3, {});
  EXPECT_EQ(rules_.SettleMove(b, r, 3), Settled::kGameOver);
  EXPECT_EQ(r.player1, "ELIMINATED");
  EXPECT_EQ(Rules::CountPieces(b).c3, 58);
  EXPECT_EQ(Rules::DecideWinner(Rules::CountPieces(b), r), "Cy");
}

TEST_F(RulesTest, ThreePlayerAdvanceTurn) {
  // A board where only the listed players can move; a blocked player is one with
  // no piece at all here, which HasPossiblePlay treats the same way.
  auto boardWith = [](std::initializer_list<int> movers) {
    BoardArray b{};
    // Home cells of players 1 to 3, with index 0 unused. They are at least four steps apart, so no
    // piece stands within another's reach.
    const int home[4] = {0, 1, 24, 16};
    for (int p : movers) b[home[p]] = static_cast<int16_t>(p);
    return b;
  };
  struct Case {
    const char* name;
    int eliminated;  // seat reading ELIMINATED, 0 for none
    int turn;        // seat whose field turnName copies
    std::initializer_list<int> canMove;
    int expected;  // seat due next
  } cases[] = {
      {"1 to 2", 0, 1, {1, 2, 3}, 2},
      {"2 blocked, 3 taken untested", 0, 1, {1}, 3},
      {"2 to 3", 0, 2, {1, 2, 3}, 3},
      {"3 blocked, back to 1 untested", 0, 2, {2}, 1},
      {"3 to 1", 0, 3, {1, 2, 3}, 1},
      {"1 blocked, 2 taken untested", 0, 3, {3}, 2},
      {"over eliminated 2", 2, 1, {1, 3}, 3},
      {"over eliminated 1 after 3", 1, 3, {2, 3}, 2},
      {"1 blocked lands on eliminated 2, then 3", 2, 3, {3}, 3},
      {"3 eliminated, 2 to 1", 3, 2, {1, 2}, 1},
  };
  for (const Case& c : cases) {
    GameRecord r = InPlay(3);
    std::string* seats[4] = {nullptr, &r.player1, &r.player2, &r.player3};
    if (c.eliminated) *seats[c.eliminated] = "ELIMINATED";
    // Copied after the seat may have been overwritten, so that turnName matches the seat's present
    // text.
    r.turnName = *seats[c.turn];
    BoardArray b = boardWith(c.canMove);
    // With three players a blocked seat is skipped and the game goes on. Only the first live seat
    // after the mover is tested; the one after it is taken even without a piece. An eliminated
    // seat is passed over again after such a skip, which can bring the turn back to the mover.
    EXPECT_EQ(rules_.AdvanceTurn(b, r), Settled::kPlayOn) << c.name;
    EXPECT_EQ(r.turnName, *seats[c.expected]) << c.name;
  }
  // turnName equal to no seat stays as it is; a damaged record with two eliminated
  // seats still returns.
  GameRecord r = InPlay(3);
  r.turnName = "Stranger";
  BoardArray b = boardWith({1, 2, 3});
  rules_.AdvanceTurn(b, r);
  EXPECT_EQ(r.turnName, "Stranger");
  r.player1 = r.player2 = r.turnName = "ELIMINATED";
  rules_.AdvanceTurn(b, r);
}

TEST(DecideWinnerTest, HighestCountWinsElseTie) {
  GameRecord r = InPlay(3);
  struct Case {
    int c1, c2, c3;
    const char* winner;
  } cases[] = {{20, 20, 18, "TIE GAME!"}, {20, 18, 20, "TIE GAME!"}, {18, 20, 20, "TIE GAME!"},
               {18, 19, 20, "Cy"},        {30, 28, 0, "Ann"},        {1, 57, 0, "Bob"},
               {29, 29, 0, "TIE GAME!"},  {0, 0, 0, "TIE GAME!"}};
  // A tie needs only the highest count to be shared: 20, 20, 18 is one wherever the 18 stands, and
  // so is an empty board.
  for (const Case& c : cases) {
    EXPECT_EQ(Rules::DecideWinner({c.c1, c.c2, c.c3}, r), c.winner)
        << c.c1 << "," << c.c2 << "," << c.c3;
  }
}

}  // namespace
}  // namespace game
