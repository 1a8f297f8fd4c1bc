/*
 * Draws the fixed screens (menu, title banner, opening screen, instructions) through a test door
 * and judges them by what the caller is sent. Take() hands back the bytes sent, which are compared
 * as they are or put through Render and read cell by cell as character and attribute. Where a
 * screen waits for a key, the port's trigger and reply must be set before it is shown. The last
 * test reads the instructions text itself from the source tree.
 */
#include "screens/fixed_screens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "screens/tests/screen_support.h"

namespace screens {

using doorkit::Colour;
namespace {

using testing::Render;
using testing::ScreenDoor;

// n must not be negative: the cast would make a huge length and the constructor would throw.
std::string N(int n, char c) { return std::string(static_cast<size_t>(n), c); }

// Screen columns count from 1 and string positions from 0, so column 56 is read from position 55.
std::string CellText(const doorkit::LocalScreen& s, int row, int col, int len) {
  return s.RowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(len));
}

// The main menu as the lobby draws it: banner, version, boxes, values, prompt.
void MainMenu(doorkit::Door& door) {
  // The first and fourth numbers come back on rows 8 and 11 of the menu, the first string on row
  // 14.
  ShowMenuScreen(door, {15, 3, 12, 14, "  1  4  9", "  2  5", "  4"});
  door.GotoXY(23, 1);
  door.SetColor(Colour::kYellow, Colour::kBlack);
  door.PrintText(std::string(76, ' '));
  // Printing the 76 blanks left the cursor at column 77, so it has to be brought back before the
  // prompt.
  door.GotoXY(23, 16);
  door.PrintText("Your Command > ");
}

// The lines are indexed by screen row, and these rows are held byte for byte, colour codes
// included.
TEST(MenuPanelTest, FixedRowsAreSentExactly) {
  const auto& l = MenuPanelLines();
  EXPECT_EQ(l[7], "\x1b[10C\x1b[0;31m\xda" + N(15, '\xc4') +
                      "\xb4 \x1b[1;37mGAME SETTINGS by SYSOP \x1b[0;31m\xc3" + N(15, '\xc4') +
                      "\xbf");
  // This row sets bold but no red: it relies on the red left on at the end of row 7, which bold
  // turns into the 0x0C checked in MainMenuTest. The text fills columns 15 to 55, and the jump of
  // 12 lands on the border at 68.
  EXPECT_EQ(
      l[8],
      "\x1b[10C\xb3   \x1b[1mNumber of Games Allowed Per Person.......\x1b[12C\x1b[0;31m\xb3");
  EXPECT_EQ(
      l[11],
      "\x1b[10C\xb3   \x1b[1mTurns Forfeited If Not Played In.........    Days    \x1b[0;31m\xb3");
  EXPECT_EQ(l[13], "\x1b[32m\xda" + N(29, '\xc4') +
                       "\xb4 \x1b[1;37mGAME STATISTICS \x1b[0;32m\xc3" + N(29, '\xc4') + "\xbf");
  // The border and label take columns 1 to 15, so the jump of 63 from column 16 puts the right
  // border at 79.
  EXPECT_EQ(l[16], "\xb3 Your Turn In:\x1b[63C\xb3");
  EXPECT_EQ(l[18], "\x1b[8C\x1b[1;34m\xc9" + N(26, '\xcd') + "\xb5 \x1b[37mMENU \x1b[34m\xc6" +
                       N(29, '\xcd') + "\xbb");
  EXPECT_EQ(l[22], "\x1b[8C\xc8" + N(63, '\xcd') + "\xbc\x1b[0m");

  ScreenDoor t;
  DrawMenuPanel(*t.door);
  std::string expected;
  // Every row gets its own cursor address, so none depends on where the one before it ended.
  for (int row = 7; row <= 22; ++row) expected += "\x1b[" + std::to_string(row) + ";1H" + l[row];
  EXPECT_EQ(t.Take(), expected);
}

TEST(MainMenuTest, BoxesValuesAndCommandsStandInTheirColumns) {
  ScreenDoor t;
  MainMenu(*t.door);
  std::string bytes = t.Take();
  EXPECT_LE(bytes.size(), 2500u);
  auto s = Render(bytes);

  // The leaders end at 55, the values start at 56.
  for (int row = 8; row <= 11; ++row) {
    // An attribute holds the background in its high digit and the foreground in its low one: 0x0C
    // is bright red on black.
    EXPECT_EQ(s.At(row, 55).ch, '.');
    EXPECT_EQ(s.At(row, 15).attr, 0x0C);
    EXPECT_EQ(s.At(row, 11).ch, 0xB3);
    EXPECT_EQ(s.At(row, 68).ch, 0xB3);
    EXPECT_EQ(s.At(row, 68).attr, 0x04);
  }
  EXPECT_EQ(CellText(s, 8, 56, 4), " 15 ");
  EXPECT_EQ(s.At(8, 57).attr, 0x0D);
  EXPECT_EQ(s.At(10, 57).attr, 0x0E);
  // The number has only columns 56 to 59, because "Days" belongs to the fixed row and starts at
  // 60.
  EXPECT_EQ(CellText(s, 11, 56, 8), " 14 Days");
  EXPECT_EQ(CellText(s, 11, 60, 4), "Days");
  EXPECT_EQ(CellText(s, 14, 18, 10), "  1  4  9 ");
  EXPECT_EQ(s.At(14, 79).ch, 0xB3);
  EXPECT_EQ(s.At(14, 79).attr, 0x02);
  EXPECT_EQ(CellText(s, 6, 33, 13), " Version 1.0 ");
  EXPECT_EQ(s.At(6, 34).attr, 0x09);
  EXPECT_EQ(CellText(s, 23, 16, 15), "Your Command > ");

  // A bracket is expected at col and col + 2, with the command letter between them in its own
  // colour.
  struct Cmd {
    int row, col;
    std::string text;
    uint8_t bracket, letter;
  };
  for (const Cmd& c : {Cmd{19, 12, "(T)ake Your Turn", 0x03, 0x0E},
                       {19, 33, "(J)oin Game Waiting", 0x03, 0x0E},
                       {19, 56, "(S)end Message", 0x03, 0x0E},
                       {20, 12, "(V)iew Scores", 0x03, 0x0E},
                       {20, 33, "(C)reate New Game", 0x03, 0x0E},
                       {20, 56, "(W)ho's On", 0x03, 0x0E},
                       {21, 12, "(I)nstructions", 0x03, 0x0E},
                       {21, 33, "(Q)uit To BBS", 0x03, 0x0E},
                       {21, 56, "(P)lay Zeldrik ", 0x04, 0x0C}}) {
    SCOPED_TRACE(c.text);
    // One cell past the text is compared too, so a stray character right after a command fails.
    EXPECT_EQ(CellText(s, c.row, c.col, static_cast<int>(c.text.size()) + 1), c.text + " ");
    EXPECT_EQ(s.At(c.row, c.col).attr, c.bracket);
    EXPECT_EQ(s.At(c.row, c.col + 1).attr, c.letter);
    EXPECT_EQ(s.At(c.row, c.col + 2).attr, c.bracket);
  }
  for (int row = 19; row <= 21; ++row) {
    EXPECT_EQ(s.At(row, 9).ch, 0xBA);
    EXPECT_EQ(s.At(row, 73).ch, 0xBA);
    EXPECT_EQ(s.At(row, 73).attr, 0x09);
  }
  testing::ExpectGolden("main_menu.txt", s.Dump(1, 23));
}

TEST(TitleBannerTest, RedStrokesOnABlueGroundInEveryOtherColumn) {
  ScreenDoor t;
  DrawTitleBanner(*t.door);
  std::string bytes = t.Take();
  // The banner homes the cursor and clears the screen itself, with the black ground set before the
  // clear.
  EXPECT_EQ(bytes.rfind("\x1b[1;1H\x1b[?7h\x1b[40m\x1b[2J", 0), 0u);
  auto s = Render(bytes);
  // Strokes may stand in any column. Where there is none, odd columns show a blue line, dark or
  // bright, and even columns stay blank.
  for (int row = 1; row <= 5; ++row) {
    int strokes = 0;
    for (int col = 1; col <= 79; ++col) {
      const auto& c = s.At(row, col);
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
      if (c.ch == 0xDF) {
        ++strokes;
        EXPECT_EQ(c.attr, 0x04);
      } else if (col % 2 == 1) {
        EXPECT_EQ(c.ch, 0xC4);
        EXPECT_TRUE(c.attr == 0x01 || c.attr == 0x09);
      } else {
        EXPECT_EQ(c.ch, ' ');
      }
    }
    EXPECT_GT(strokes, 20);
    EXPECT_EQ(strokes % 2, 0);  // strokes come in pairs
  }
  EXPECT_EQ(s.At(1, 80).ch, ' ');
}

// The port types its reply once the trigger text has been sent, so "y" can only arrive after the
// prompt.
TEST(OpeningScreenTest, BannerVersionAndAKeyPressedAfterTheFlush) {
  ScreenDoor t;
  t.port->Type("x");  // typed before the screen: flushed, not taken as the answer
  t.port->trigger = "Press Any Key to Continue";
  t.port->reply = "y";
  ShowOpeningScreen(*t.door);
  auto s = Render(t.Take());
  EXPECT_EQ(CellText(s, 6, 31, 17), "\xc4\xc4 Version 1.0 \xc4\xc4");
  EXPECT_EQ(s.At(6, 31).attr, 0x09);
  EXPECT_EQ(CellText(s, 22, 28, 25), "Press Any Key to Continue");
  EXPECT_EQ(s.At(22, 28).attr, 0x0B);
  EXPECT_EQ(s.At(3, 21).ch == 0xDF || s.At(3, 21).ch == 0xC4 || s.At(3, 21).ch == ' ', true);
  // Nothing may be left over: "x" went with the flush and "y" was taken as the answer.
  EXPECT_TRUE(t.port->input.empty());
}

TEST(InstructionsTest, ShowsTheFileThenWaitsForAKey) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("quintara_ins_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which writes the file out and
  // closes it before it is read. Binary mode keeps each CR LF as given.
  std::ofstream(dir / "quintara.ins", std::ios::binary) << "How to play\r\nTake turns.\r\n";
  ScreenDoor t;
  t.port->trigger = "Press Any Key to Continue";
  t.port->reply = "y";
  ShowInstructions(*t.door, dir.string() + "/");
  std::string bytes = t.Take();
  fs::remove_all(dir);
  EXPECT_NE(bytes.find("How to play\r\nTake turns.\r\n"), std::string::npos);
  auto s = Render(bytes);
  EXPECT_EQ(CellText(s, 22, 28, 25), "Press Any Key to Continue");
  EXPECT_EQ(s.At(22, 28).attr, 0x0E);
  EXPECT_TRUE(t.port->input.empty());
}

TEST(InstructionsFileTest, PlainLinesWithinTheScreen) {
  // The text is read from the source tree, so an edit to it is checked without being installed
  // anywhere.
  std::ifstream in(std::string(QUINTARA_SOURCE_DIR) + "/screens/quintara.ins", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // Stops the test on a nearly empty file, and makes the size() - 2 below valid.
  ASSERT_GT(text.size(), 1000u);
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  size_t start = 0, lineNo = 1;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // This has to be an ASSERT: with npos, end + 2 would wrap round to 1 and the loop would go
    // through the text again.
    ASSERT_NE(end, std::string::npos) << "line " << lineNo << " lacks CR LF";
    std::string line = text.substr(start, end - start);
    EXPECT_LE(line.size(), 79u) << "line " << lineNo;
    // Read as unsigned, bytes from 128 up pass, while control bytes such as tab and escape fail.
    for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c != 127) << "line " << lineNo;
    start = end + 2;
    ++lineNo;
  }
}

}  // namespace
}  // namespace screens
