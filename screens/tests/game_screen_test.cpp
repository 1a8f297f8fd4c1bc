/*
 * Checks the game screen in two layers: the fixed frame from DrawGameFrame, and the fields and
 * cell labels that DrawBoard writes over it. Output is captured from the door and rendered into a
 * screen whose characters and attributes are read by row and column. A redraw that keeps the frame
 * sends only part of a screen, so it makes sense only when rendered after the full drawing before
 * it. Byte counts and a golden dump guard the cost and the look of the whole.
 */
#include "screens/game_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/tests/screen_support.h"

namespace screens {
namespace {

using testing::Render;
using testing::ScreenDoor;

// Row and column are given as for a label: the hole at {8, 28} is blank from column 27 to 31 in
// row 8, with half blocks in rows 7 and 9.
constexpr std::array<LabelPosition, 3> kHoles = {{{8, 28}, {11, 22}, {11, 34}}};

// Three characters wide for the numbers 1 to 99: 7 gives " 7 " and 16 gives "16 ".
std::string Label(int n) { return (n < 10 ? " " : "") + std::to_string(n) + " "; }

// A len that runs past the end of the row gives a shorter string, so the comparison fails instead
// of reading on into the next row.
std::string CellText(const doorkit::LocalScreen& s, int row, int col, int len) {
  return s.RowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(len));
}

// The attribute of a cell label for each value, anything unknown showing empty.
uint8_t LabelAttr(int value) {
  // Values 1 to 3 change the background to blue, red or green. 4 and 5 keep the white of the box
  // and change only the digits, to yellow or bright white.
  switch (value) {
    case 1:
      return 0x1F;
    case 2:
      return 0x4F;
    case 3:
      return 0x2F;
    case 4:
      return 0x7E;
    case 5:
      return 0x7F;
    default:
      return 0x78;
  }
}

// The third seat holds the name "NONE" while the count is 2, and the name on turn matches player1.
game::GameRecord TwoPlayerGame() {
  game::GameRecord r;
  r.player1 = game::Field("Ann", 20);
  r.player2 = game::Field("Bob", 20);
  r.player3 = game::Field("NONE", 20);
  r.turnName = game::Field("Ann", 20);
  r.playerCount = 2;
  r.status = game::Field("12-31-2026", 10);
  r.lastMove = game::Field("Bob moved 16 to 10", 50);
  return r;
}

// Each test gets a new fixture, so it starts with an empty board and a door that has sent nothing.
class GameScreenTest : public ::testing::Test {
 protected:
  // Returns only the bytes of this drawing, since Take() has already removed those of earlier
  // ones. With keepFrame the door's knowledge of the caller's screen is left alone, so a full
  // drawing must come first.
  std::string Draw(const game::GameRecord& r, const game::BoardArray& b, bool keepFrame,
                   int64_t gameNumber = 7) {
    // A full screen is rendered on its own from blank: with the caller's screen
    // not known the door clears it and draws it whole.
    if (!keepFrame) t.door->ForgetCallerScreen();
    DrawBoard(*t.door, gameNumber, r, b, keepFrame);
    return t.Take();
  }
  ScreenDoor t;
  // Cells are numbered from 1 to kCellCount, and slot 0 is not used here.
  game::BoardArray board{};
};

TEST_F(GameScreenTest, FrameShowsEveryCellNumberHolesAndFixedLabels) {
  DrawGameFrame(*t.door);
  auto s = Render(t.Take());
  const auto& pos = CellLabelPositions();
  for (int n = 1; n <= game::kCellCount; ++n) {
    auto [row, col] = pos[n];
    SCOPED_TRACE("cell " + std::to_string(n));
    EXPECT_EQ(CellText(s, row, col, 3), Label(n));
    for (int c = col; c < col + 3; ++c) {
      // The foreground of a blank can't be seen, so the attribute is compared only where a
      // character shows.
      if (s.At(row, c).ch != ' ') {
        EXPECT_EQ(s.At(row, c).attr, 0x78);
      }
    }
    // Black lines on white round each box (or a hole's lower edge above it).
    EXPECT_TRUE(s.At(row - 1, col).ch == 0xC4 || s.At(row - 1, col).ch == 0xDF);
    // The side lines stand at col - 2 and col + 4, so a box is seven columns wide from line to
    // line.
    for (auto [r, c] : {std::pair{row - 1, col}, {row, col - 2}, {row, col + 4}})
      EXPECT_EQ(s.At(r, c).attr, 0x70);
  }
  for (auto [row, col] : kHoles) {
    SCOPED_TRACE("hole at column " + std::to_string(col));
    for (int c = col - 1; c <= col + 3; ++c) {
      EXPECT_EQ(s.At(row, c).ch, ' ');
      EXPECT_EQ(s.At(row, c).attr >> 4, 0);
      EXPECT_EQ(s.At(row - 1, c).ch, 0xDC);
      EXPECT_EQ(s.At(row + 1, c).ch, 0xDF);
    }
  }
  struct Fixed {
    int row, col;
    std::string text;
    uint8_t attr;
  };
  // The menu words start at column 64 without their first letter, because the bracket and letter
  // before them are checked separately below.
  for (const Fixed& f : std::initializer_list<Fixed>{
           {1, 1, "GAME NO.    ", 0x1E},
           {1, 59, " " + std::string(5, '\xc4') + " M E N U " + std::string(5, '\xc4') + " ", 0x4E},
           {2, 64, ")ake Turn", 0x13},
           {3, 64, ")end Message", 0x13},
           {4, 64, ")edraw Screen", 0x13},
           {5, 64, ")ho's Playing", 0x13},
           {6, 64, ")uit to BBS", 0x13},
           {9, 66, "PLAYERS", 0x0E},
           {16, 63, "Current Player", 0x0E},
           {20, 1, "Time Left:", 0x0C},
       }) {
    EXPECT_EQ(CellText(s, f.row, f.col, static_cast<int>(f.text.size())), f.text);
    for (int c = f.col; c < f.col + static_cast<int>(f.text.size()); ++c) {
      if (s.At(f.row, c).ch != ' ') {
        EXPECT_EQ(s.At(f.row, c).attr, f.attr) << f.text;
      }
    }
  }
  // The order follows the menu rows: index 2 is 'R' on row 4, in front of "edraw Screen".
  const std::string letters = "TSRWQ";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.At(2 + i, 62).ch, '(');
    EXPECT_EQ(s.At(2 + i, 62).attr, 0x13);
    EXPECT_EQ(s.At(2 + i, 63).ch, static_cast<uint8_t>(letters[i]));
    EXPECT_EQ(s.At(2 + i, 63).attr, 0x1F);
  }
  // The count fields use the same backgrounds as the pieces on the board: blue, red and green for
  // players 1 to 3.
  for (auto [row, bg] : {std::pair{10, 1}, {12, 4}, {14, 2}})
    for (int c = 59; c <= 61; ++c) EXPECT_EQ(s.At(row, c).attr >> 4, bg);
  for (int c = 59; c <= 79; ++c) EXPECT_EQ(s.At(17, c).attr >> 4, 1);

  // The message box, with its middle row free.
  EXPECT_EQ(s.RowText(21).substr(0, 75), "\xc9" + std::string(73, '\xcd') + "\xbb");
  EXPECT_EQ(s.RowText(23).substr(0, 75), "\xc8" + std::string(73, '\xcd') + "\xbc");
  EXPECT_EQ(s.At(22, 1).ch, 0xBA);
  EXPECT_EQ(s.At(22, 75).ch, 0xBA);
  EXPECT_EQ(s.At(22, 75).attr, 0x09);
  for (int c = 2; c <= 74; ++c) {
    EXPECT_EQ(s.At(22, c).ch, ' ');
    EXPECT_EQ(s.At(22, c).attr >> 4, 0);
  }
  const auto& lines = GameFrameLines();
  EXPECT_EQ(lines[1].rfind("\x1b[?7h\x1b[40m\x1b[2J", 0), 0u);
  // The middle row is jumped over, not filled: from column 2, 73 steps reach the right border at
  // 75.
  EXPECT_EQ(lines[22], "\xba\x1b[73C\xba");
  EXPECT_EQ(lines[23], "\xc8" + std::string(73, '\xcd') + "\xbc\x1b[0m");
}

TEST_F(GameScreenTest, CellsShowTheirValuesColours) {
  // Every value, and values no board should hold, over all 58 cells.
  const int values[] = {0, 1, 2, 3, 4, 5, -1, 6, 99};
  // The nine values repeat in order: cell 6 gets -1, cell 7 gets 6, cell 8 gets 99 and cell 9
  // starts again at 0.
  for (int n = 1; n <= game::kCellCount; ++n) board[n] = static_cast<int16_t>(values[n % 9]);
  auto s = Render(Draw(TwoPlayerGame(), board, false));
  const auto& pos = CellLabelPositions();
  for (int n = 1; n <= game::kCellCount; ++n) {
    auto [row, col] = pos[n];
    SCOPED_TRACE("cell " + std::to_string(n) + " value " + std::to_string(board[n]));
    EXPECT_EQ(CellText(s, row, col, 3), Label(n));
    for (int c = col; c < col + 3; ++c) EXPECT_EQ(s.At(row, c).attr, LabelAttr(board[n]));
  }
  for (int v : {-1, 6, 99})
    EXPECT_EQ(CellColours(v), (std::pair{doorkit::Colour::kDarkGrey, doorkit::Colour::kWhite}));
}

TEST_F(GameScreenTest, FieldsOfATwoPlayerGame) {
  // Three cells for player 1 and two for player 2 give the counts "3 " and "2 " expected below.
  board[1] = board[50] = board[58] = 1;
  board[16] = board[24] = 2;
  board[7] = 4;  // a mark is not a piece
  auto r = TwoPlayerGame();
  // The escape must come out as a blank, "B [2Jb". Sent as it is, it would clear the caller's
  // screen.
  r.player2 = game::Field("B\x1b[2Jb", 20);  // a control byte from a damaged file
  auto s = Render(Draw(r, board, false, 12));
  EXPECT_EQ(CellText(s, 1, 9, 4), " 12 ");
  EXPECT_EQ(s.At(1, 10).attr, 0x1B);
  struct Line {
    int row;
    std::string count, name;
    uint8_t countAttr;
  };
  for (const Line& l : {Line{10, "3 ", "Ann", 0x1F}, Line{12, "2 ", "B [2Jb", 0x4F},
                        Line{14, "0 ", "NONE", 0x2F}}) {
    EXPECT_EQ(CellText(s, l.row, 60, 2), l.count);
    EXPECT_EQ(s.At(l.row, 60).attr, l.countAttr);
    EXPECT_EQ(CellText(s, l.row, 63, static_cast<int>(l.name.size()) + 1), l.name + " ");
    EXPECT_EQ(s.At(l.row, 63).attr, 0x0B);
  }
  // Three cells are compared, so the test door's time left must have two digits.
  EXPECT_EQ(CellText(s, 20, 12, 3), std::to_string(t.door->TimeLeft()) + " ");
  EXPECT_EQ(s.At(20, 12).attr, 0x0B);
  // The label and text take 29 characters and the 16 blanks bring that to 45, columns 35 to 79.
  EXPECT_EQ(CellText(s, 20, 35, 45), "Last Move: Bob moved 16 to 10" + std::string(16, ' '));
  EXPECT_EQ(s.At(20, 35).attr, 0x0E);
}

TEST_F(GameScreenTest, CurrentPlayerIsCentredWithHalvesToEven) {
  // The left margin is (20 - length) / 2, with a half going to the even number: "Alice" gives 7.5
  // and so 8, "Bartram" 6.5 and so 6, "Bob" 8.5 and so 8.
  for (auto [name, blanks] : {std::pair<std::string, int>{"Alice", 8},
                              {"Bartram", 6},
                              {"Z", 10},
                              {"Twentycharacters1234", 0},
                              {"Bob", 8}}) {
    auto r = TwoPlayerGame();
    r.turnName = game::Field(name, 20);
    auto s = Render(Draw(r, board, false));
    SCOPED_TRACE(name);
    EXPECT_EQ(CellText(s, 17, 59, 20),
              std::string(blanks, ' ') + name + std::string(20 - blanks - name.size(), ' '));
    EXPECT_EQ(s.At(17, 59 + blanks).attr, 0x1F);
  }
}

TEST_F(GameScreenTest, LongLastMoveWrapsOntoTheNextRow) {
  auto r = TwoPlayerGame();
  r.lastMove = game::Field("GAME OVER. WINNER IS Bartholomew Quincy-Smithers", 50);
  auto s = Render(Draw(r, board, false));
  // 59 characters in all: 46 fit in columns 35 to 80 of row 20, and the other 13 run on from
  // column 1 of row 21, over the top of the message box.
  std::string shown = "Last Move: GAME OVER. WINNER IS Bartholomew Quincy-Smithers";
  EXPECT_EQ(CellText(s, 20, 35, 46), shown.substr(0, 46));
  EXPECT_EQ(s.RowText(21).substr(0, shown.size() - 46), shown.substr(46));
}

TEST_F(GameScreenTest, KeptFrameRedrawRewritesOnlyFieldsAndLabels) {
  board[1] = 1;
  board[16] = 2;
  std::string full = Draw(TwoPlayerGame(), board, false);
  auto before = Render(full);

  board[2] = 1;
  board[3] = 4;
  board[5] = 5;
  auto r = TwoPlayerGame();
  r.turnName = game::Field("Bob", 20);
  r.lastMove = game::Field("Ann moved 1 to 2", 50);
  std::string redraw = Draw(r, board, true);
  // A clear here would wipe out the frame, which this drawing doesn't send again.
  EXPECT_EQ(redraw.find("\x1b[2J"), std::string::npos);
  // The redraw is played on top of the full drawing, as the caller's terminal would see it.
  auto after = Render(full + redraw);

  // Where a redraw may write: the labels and the fields.
  std::array<std::array<bool, 81>, 24> field{};
  for (int n = 1; n <= game::kCellCount; ++n)
    for (int c = 0; c < 3; ++c)
      field[CellLabelPositions()[n].row][CellLabelPositions()[n].col + c] = true;
  for (int c = 9; c <= 12; ++c) field[1][c] = true;
  for (int row : {10, 12, 14})
    for (int c = 60; c <= 80; ++c) field[row][c] = true;
  for (int c = 59; c <= 78; ++c) field[17][c] = true;
  // One range covers both the time left and the last move, along with the columns between them.
  for (int c = 12; c <= 80; ++c) field[20][c] = true;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (!field[row][col]) {
        EXPECT_EQ(before.At(row, col), after.At(row, col)) << row << "," << col;
      }
    }
  }
  for (int n = 1; n <= game::kCellCount; ++n) {
    auto [row, col] = CellLabelPositions()[n];
    EXPECT_EQ(CellText(after, row, col, 3), Label(n));
    EXPECT_EQ(after.At(row, col + 1).attr, LabelAttr(board[n])) << "cell " << n;
  }
  EXPECT_EQ(CellText(after, 17, 59, 12), std::string(8, ' ') + "Bob ");
  EXPECT_EQ(CellText(after, 20, 35, 27), "Last Move: Ann moved 1 to 2");
  // Cell 2 has joined cell 1, so Ann's count goes from 1 to 2.
  EXPECT_EQ(CellText(after, 10, 60, 2), "2 ");
}

// The most a screen costs: every cell owned, long names, a long last move.
TEST_F(GameScreenTest, ByteBudgetsAndGolden) {
  // The owner changes from each cell to the next (2, 3, 1, 2 and so on), so no two labels in a row
  // share a colour.
  for (int n = 1; n <= game::kCellCount; ++n) board[n] = static_cast<int16_t>(1 + n % 3);
  game::GameRecord r;
  r.player1 = game::Field("Bartholomew Quincy-S", 20);
  r.player2 = game::Field("Maximilian Ashworth", 20);
  r.player3 = game::Field("Evangeline Fairweath", 20);
  r.turnName = r.player2;
  r.lastMove = game::Field("Bartholomew Quincy-S moved 58 to 49", 50);
  std::string full = Draw(r, board, false, 14);
  // Has to follow the full drawing on the same door, as the frame it keeps is the one just sent.
  std::string redraw = Draw(r, board, true, 14);
  EXPECT_LE(full.size(), 3600u);
  EXPECT_LE(redraw.size(), 1600u);

  board = {};
  board[1] = board[50] = board[58] = 1;
  board[16] = board[24] = board[54] = 2;
  board[2] = board[3] = 4;
  board[7] = 5;
  // Drawn with keepFrame false, so the dump doesn't depend on the two drawings above.
  testing::ExpectGolden("game_screen.txt", Render(Draw(TwoPlayerGame(), board, false)).Dump(1, 23));
}

}  // namespace
}  // namespace screens
