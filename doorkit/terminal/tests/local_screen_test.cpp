/*
 * Feeds byte streams to a LocalScreen and compares the cells, cursor and attribute it ends with
 * against expected values. The tabled tests hand each Case to CheckCase with a new 23-row screen,
 * so their cases do not depend on one another. Longer tests drive one screen through several
 * steps, where a later step counts on the rows, cursor and colour left by the earlier ones. The
 * random test has no expected values: it feeds one stream whole and in pieces and requires equal
 * results.
 */
#include "doorkit/terminal/local_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace doorkit {
namespace {

using namespace std::string_literals;

// Text expected from a column on; attr -1 leaves the attributes unchecked.
struct Expect {
  int row, col;
  std::string text;
  int attr = -1;
};

struct Case {
  const char* name;
  // A std::string, so that it can hold NUL bytes; a literal with \x00 in it needs the s suffix, or
  // the conversion from a C string stops at the first NUL and loses the rest of the command.
  std::string bytes;
  int row, col;  // cursor afterwards
  int attr;      // Attr afterwards
  std::vector<Expect> cells;
};

void CheckCase(const Case& c, LocalScreen& s) {
  SCOPED_TRACE(c.name);
  s.Feed(c.bytes);
  EXPECT_EQ(s.Row(), c.row);
  EXPECT_EQ(s.Col(), c.col);
  EXPECT_EQ(s.Cells().cursorRow, s.Row());
  EXPECT_EQ(s.Cells().cursorCol, s.Col());
  EXPECT_EQ(s.Attr(), c.attr);
  for (const Expect& e : c.cells) {
    // The text is indexed from 0, hence col - 1. Only as many cells as e.text has are compared, so
    // trailing blanks in an expected text check that nothing was written after it.
    EXPECT_EQ(s.RowText(e.row).substr(e.col - 1, e.text.size()), e.text) << "row " << e.row;
    if (e.attr < 0) continue;
    for (size_t i = 0; i < e.text.size(); ++i) {
      EXPECT_EQ(s.At(e.row, e.col + static_cast<int>(i)).attr, e.attr)
          << "row " << e.row << " col " << e.col + i;
    }
  }
}

const std::string kBlank10(10, ' ');

// An attribute is one byte: foreground in bits 0 to 2, bright 0x08, background in bits 4 to 6,
// blink 0x80. Red is 1 in ANSI but 4 here, and blue the reverse, so "1;33;44" gives 6 + 8 + 0x10 =
// 0x1E. Reverse swaps the two colours and leaves bright in place: 0x0C becomes 0x48.
TEST(LocalScreenAnsi, StreamsGiveCellsCursorAndAttribute) {
  // In "parameters past 11 dropped" the 44 comes eleventh but is ended by ";", with ten already
  // kept, so it is lost; the 5, ended by the final byte, takes the eleventh place. That gives 7 +
  // 8 + 0x80 = 0x8F, with no blue in it.
  const std::vector<Case> cases = {
      {"plain text", "HELLO", 1, 6, 7, {{1, 1, "HELLO", 7}}},
      {"position", "\e[5;10HX", 5, 11, 7, {{5, 10, "X"}}},
      {"f positions too", "\e[7;2fY", 7, 3, 7, {{7, 2, "Y"}}},
      {"zeros count as one", "\e[0;0HZ", 1, 2, 7, {{1, 1, "Z"}}},
      {"empty parameter skipped", "\e[;5HQ", 5, 2, 7, {{5, 1, "Q"}}},
      {"limited to window", "\e[99;99H", 23, 80, 7, {}},
      {"up down right left", "\e[10;10H\e[3A\e[B\e[4C\e[2D", 8, 12, 7, {}},
      {"count 0 moves one", "\e[10;10H\e[0A\e[0C\e[0C\e[0B\e[0B\e[0D", 11, 11, 7, {}},
      {"moves limited", "\e[5;5H\e[50A\e[90D", 1, 1, 7, {}},
      {"save restore", "\e[5;6H\e[s\e[20;30H\e[u", 5, 6, 7, {}},
      {"bright yellow on blue", "\e[1;33;44mA", 1, 2, 0x1E, {{1, 1, "A", 0x1E}}},
      {"colours one at a time", "\e[1m\e[33m\e[44m", 1, 1, 0x1E, {}},
      {"colour keeps bright and blink", "\e[1;5m\e[31m\e[42m", 1, 1, 0xAC, {}},
      {"reset", "\e[1;31;44m\e[0m", 1, 1, 7, {}},
      {"empty m resets", "\e[1;31;44m\e[m", 1, 1, 7, {}},
      {"blink", "\e[5m", 1, 1, 0x87, {}},
      {"reverse keeps bright", "\e[1;31m\e[7m", 1, 1, 0x48, {}},
      {"unknown colour ignored", "\e[4;22;39m", 1, 1, 7, {}},
      {"private mode consumed", "\e[?7h\e[?25lA", 1, 2, 7, {{1, 1, "A   "}}},
      {"screen header", "\e[?7h\e[40m\e[2JHi", 1, 3, 7, {{1, 1, "Hi "}}},
      {"2J homes and clears", "\e[5;5HXY\e[2J", 1, 1, 7, {{5, 1, kBlank10}}},
      {"any J clears", "\e[1;44m\e[5;5HXY\e[0J", 1, 1, 0x1F, {{5, 1, kBlank10, 0x1F}}},
      {"K clears to the right",
       "ABCDEF\e[1;3H\e[44m\e[K",
       1,
       3,
       0x17,
       {{1, 1, "AB", 7}, {1, 3, std::string(78, ' '), 0x17}}},
      {"n ignored", "\e[6nA", 1, 2, 7, {{1, 1, "A"}}},
      {"unknown final shown", "\e[5zQ", 1, 3, 7, {{1, 1, "zQ"}}},
      {"ESC without [ drops the ESC", "\exA", 1, 3, 7, {{1, 1, "xA"}}},
      {"music dropped up to ^N", "\e[MFT120 L4 CDE\x0eX", 1, 2, 7, {{1, 1, "X "}}},
      {"ESC ends music", "\e[MFCDE\e[1mX", 1, 2, 15, {{1, 1, "X ", -1}}},
      {"M without F shows the byte", "\e[MxY", 1, 3, 7, {{1, 1, "xY"}}},
      // A fourth digit at 199 ends the sequence: it and the "m" show as text.
      {"1999 ends at 199", "\e[1999m", 1, 3, 7, {{1, 1, "9m "}}},
      {"200 accepted", "\e[200m", 1, 1, 7, {{1, 1, "  "}}},
      {"199 accepted", "\e[1;199m", 1, 1, 15, {}},
      {"199 rule in a position", "\e[1;1990H", 1, 3, 7, {{1, 1, "0H"}}},
      // Ten parameters before ";" at most, an eleventh from the final byte.
      {"parameters past 11 dropped", "\e[1;1;1;1;1;1;1;1;1;1;44;5m", 1, 1, 0x8F, {}},
  };
  for (const Case& c : cases) {
    LocalScreen s(23);
    CheckCase(c, s);
  }
}

TEST(LocalScreenControls, ControlBytesAndWrapping) {
  // Writing column 80 moves the cursor on at once, with no wrap left waiting, so 80 characters end
  // at row 2, column 1. Tab stops are columns 9, 17 and so on: from 8 the next is 9, from 9 it is
  // 17. The blanks an FF leaves carry its own attribute 3, not the 0x1F in force before it.
  const std::vector<Case> cases = {
      {"CR LF", "AB\r\nC", 2, 2, 7, {{1, 1, "AB"}, {2, 1, "C "}}},
      {"LF keeps column", "AB\nC", 2, 4, 7, {{2, 1, "  C"}}},
      {"BS blanks in Attr", "ABC\e[44m\b", 1, 3, 0x17, {{1, 1, "AB", 7}, {1, 3, " ", 0x17}}},
      {"BS at left edge", "\b", 1, 1, 7, {}},
      {"TAB to 9", "\t", 1, 9, 7, {}},
      {"TAB from 8", "1234567\t", 1, 9, 7, {}},
      {"TAB from 9", "12345678\t", 1, 17, 7, {}},
      {"TAB stops at right edge", "\e[1;79H\t\t", 1, 80, 7, {}},
      {"FF sets cyan and clears", "\e[5;5H\e[1;44mXY\x0c", 1, 1, 3, {{5, 1, kBlank10, 3}}},
      {"wrap at 80", std::string(81, 'w'), 2, 2, 7, {{1, 80, "w"}, {2, 1, "w "}}},
      {"80 chars leave cursor on next row", std::string(80, 'w'), 2, 1, 7, {{2, 1, " "}}},
      {"other control bytes are glyphs", "\x01\x07\x7f", 1, 4, 7, {{1, 1, "\x01\x07\x7f"}}},
  };
  for (const Case& c : cases) {
    LocalScreen s(23);
    CheckCase(c, s);
  }
}

// The caller's terminal has 25 rows: below the door's window of 23 a line goes
// on without scrolling, and only the screen's last row scrolls the screen.
TEST(LocalScreenControls, LineFeedGoesOnBelowTheWindowAndScrollsAtTheScreensEnd) {
  LocalScreen s(23);
  s.Feed("top\r\n\e[23;1Hlast\e[44m\r\nnew");
  EXPECT_EQ(s.RowText(1).substr(0, 3), "top");
  EXPECT_EQ(s.RowText(23).substr(0, 4), "last");
  EXPECT_EQ(s.RowText(24).substr(0, 4), "new ");
  EXPECT_EQ(s.Row(), 24);
  // Moves from a row below the window stay among those rows; positions do not.
  s.Feed("\e[5C\r\e[B");
  EXPECT_EQ(s.Row(), 25);
  EXPECT_EQ(s.Col(), 1);
  s.Feed("\e[24;3H");
  EXPECT_EQ(s.Row(), 23);
  EXPECT_EQ(s.Col(), 3);

  // The position is limited to row 23, so the first two line feeds reach rows 24 and 25 and only
  // the third scrolls. That one scroll takes "last" from 23 to 22 and "new" from 24 to 23.
  s.Feed("\e[25;1H\r\n\r\n\r\nbottom");
  EXPECT_EQ(s.RowText(1).substr(0, 3), "   ");  // "top" scrolled away
  EXPECT_EQ(s.RowText(22).substr(0, 4), "last");
  EXPECT_EQ(s.RowText(23).substr(0, 4), "new ");
  EXPECT_EQ(s.RowText(25).substr(0, 7), "bottom ");
  EXPECT_EQ(s.At(25, 80).attr, 0x17);  // the new line comes in Attr
  EXPECT_EQ(s.Row(), 25);

  // Writing the last cell of the window wraps onto the row below it.
  s.Feed("\e[0m\e[23;80HZ");
  EXPECT_EQ(s.At(23, 80).ch, 'Z');
  EXPECT_EQ(s.RowText(22).substr(0, 4), "last");
  EXPECT_EQ(s.Row(), 24);
  EXPECT_EQ(s.Col(), 1);
  // Writing the last cell of the screen scrolls at once.
  s.Feed("\e[23;1H\r\n\r\n\e[79CY");
  // Two line feeds lead from row 23 to 25 and the move right reaches column 80; Y is written on
  // row 25, and the scroll it sets off carries it to row 24.
  EXPECT_EQ(s.At(24, 80).ch, 'Y');
  EXPECT_EQ(s.Row(), 25);
  EXPECT_EQ(s.Col(), 1);
}

// Some literals are split after a hex escape because the next character is itself a hex digit:
// "\x1eA" in one piece would be read as a single escape.
TEST(LocalScreenAvatar, Commands) {
  const std::string pos11 = "\x16\x08\x01\x01";
  // Fill and blank take counts one below the size, so 1 and 2 cover two rows by three columns. A
  // scroll takes lines, top, left, bottom and right; with bottom 3 the "D" on row 4 stays. In "a
  // command ends insert" X turns ABCD into XABCD, the move right ends the inserting, and Y then
  // overwrites B.
  const std::vector<Case> cases = {
      {"attribute",
       "\x16\x01\x1e"
       "A",
       1,
       2,
       0x1E,
       {{1, 1, "A", 0x1E}}},
      {"blink", "\x16\x02", 1, 1, 0x87, {}},
      {"goto",
       "\x16\x08\x05\x0a"
       "X",
       5,
       11,
       7,
       {{5, 10, "X"}}},
      {"goto limited", "\x16\x08\x63\x63", 23, 80, 7, {}},
      {"goto 0 limited", "\x16\x08\x00\x00"s, 1, 1, 7, {}},
      {"up down left right",
       "\x16\x08\x05\x05\x16\x03\x16\x03\x16\x04\x16\x05\x16\x06\x16\x06",
       4,
       6,
       7,
       {}},
      {"moves limited", "\x16\x03\x16\x05", 1, 1, 7, {}},
      {"clear to end of line",
       "ABCDE\x16\x01\x47\x16\x08\x01\x02\x16\x07",
       1,
       2,
       0x47,
       {{1, 1, "A", 7}, {1, 2, std::string(79, ' '), 0x47}}},
      {"insert", "ABC" + pos11 + "\x16\x09XY", 1, 3, 7, {{1, 1, "XYABC "}}},
      {"insert pushes off the right edge",
       "\e[1;79HAB" + pos11 + "\x16\x09X",
       1,
       2,
       7,
       {{1, 1, "X"}, {1, 79, " A"}}},
      {"a command ends insert", "ABCD" + pos11 + "\x16\x09X\x16\x06Y", 1, 4, 7, {{1, 1, "XAYCD"}}},
      {"delete char", "ABCD" + pos11 + "\x16\x0e", 1, 1, 7, {{1, 1, "BCD "}}},
      {"fill area",
       "\x16\x08\x02\x02\x16\x0d\x1fX\x01\x02",
       2,
       2,
       7,
       {{1, 1, "     "}, {2, 1, " XXX ", -1}, {3, 2, "XXX", 0x1F}, {4, 1, "     "}}},
      {"fill limited to window",
       "\x16\x08\x16\x4e\x16\x0d\x1f#\x09\x09",
       22,
       78,
       7,
       {{22, 78, "###", 0x1F}, {23, 78, "###", 0x1F}}},
      {"blank area",
       "XXXXX\r\nXXXXX" + pos11 + "\x16\x0c\x30\x01\x02",
       1,
       1,
       7,
       {{1, 1, "   ", 0x30}, {2, 1, "   ", 0x30}, {1, 4, "XX", 7}}},
      {"scroll area up",
       "A\r\nB\r\nC\r\nD\x16\x0a\x01\x01\x01\x03\x50",
       4,
       2,
       7,
       {{1, 1, "B"}, {2, 1, "C"}, {3, 1, " "}, {4, 1, "D"}}},
      {"scroll area down",
       "A\r\nB\r\nC\x16\x0b\x01\x01\x01\x03\x50",
       3,
       2,
       7,
       {{1, 1, " "}, {2, 1, "A"}, {3, 1, "B"}}},
      {"scroll 0 lines blanks the area",
       "A\r\nB\x16\x0a\x00\x01\x01\x02\x50"s,
       2,
       2,
       7,
       {{1, 1, " "}, {2, 1, " "}}},
      {"unknown command is a character", "\x16zA", 1, 3, 7, {{1, 1, "zA"}}},
      {"char repeat", "\x19\xc4\x05!", 1, 7, 7, {{1, 1, "\xc4\xc4\xc4\xc4\xc4!"}}},
      {"char repeat of a control byte", "\x19\n\x02", 1, 3, 7, {{1, 1, "\n\n"}}},
      {"char repeat wraps", "\e[1;78H\x19*\x05", 2, 3, 7, {{1, 78, "***"}, {2, 1, "** "}}},
      {"pattern repeat",
       "\x16\x19\x02"
       "AB\x03",
       1,
       7,
       7,
       {{1, 1, "ABABAB "}}},
      {"pattern repeat interprets",
       "\x16\x19\x04"
       "\x16\x01\x1e"
       "C\x02",
       1,
       3,
       0x1E,
       {{1, 1, "CC", 0x1E}}},
      {"empty pattern", "\x16\x19\x00\x05Q"s, 1, 2, 7, {{1, 1, "Q "}}},
  };
  for (const Case& c : cases) {
    LocalScreen s(23);
    CheckCase(c, s);
  }
}

TEST(LocalScreenAvatar, OffDropsVAndY) {
  LocalScreen s(23);
  s.SetAvatarLocal(false);
  s.Feed(
      "\x16\x01\x1e"
      "A\x19"
      "B");
  // With AVATAR off the two lead bytes vanish and what follows them is plain data: \x01 and \x1e
  // show as glyphs instead of setting a colour, so Attr stays 7.
  EXPECT_EQ(s.RowText(1).substr(0, 4),
            "\x01\x1e"
            "AB");
  EXPECT_EQ(s.Attr(), 7);
}

TEST(LocalScreenRepeat, RepeatInsideRepeatIsConsumedNotExpanded) {
  // An inner repeat still takes its character and count although it draws nothing; otherwise "B"
  // and the byte 5 would show as text. In the second case the inner command uses up five of the
  // six pattern bytes, so only "A" is drawn, twice.
  const std::vector<Case> cases = {
      // Pattern "A ^Y B 5", three times: the inner ^Y and its two bytes vanish.
      {"char repeat inside",
       "\x16\x19\x04"
       "A\x19"
       "B\x05\x03",
       1,
       4,
       7,
       {{1, 1, "AAA "}}},
      {"pattern repeat inside",
       "\x16\x19\x06"
       "\x16\x19\x01Z\x09"
       "A\x02",
       1,
       3,
       7,
       {{1, 1, "AA "}}},
      // The inner ^Y started in the repeat takes its bytes from what follows it.
      {"inner repeat finished after the outer one",
       "\x16\x19\x01\x19\x01Q\x05R",
       1,
       2,
       7,
       {{1, 1, "R "}}},
  };
  for (const Case& c : cases) {
    LocalScreen s(23);
    CheckCase(c, s);
  }
}

TEST(LocalScreenRepeat, OneCommandWritesAtMostAScreenful) {
  LocalScreen s(25);
  // 255 times ten digits would be 2550 cells; the repeat stops at 2000, the last
  // cell of row 25, and refuses the scroll that would follow it.
  s.Feed(
      "\x16\x19\x0a"
      "0123456789\xff");
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // Cells are counted from 0 along the rows. As 80 is a multiple of ten the rows look alike,
      // and an extra scroll would show only as a blank row 25.
      ASSERT_EQ(s.At(r, c).ch, '0' + ((r - 1) * 80 + c - 1) % 10) << r << "," << c;
    }
  }
  EXPECT_EQ(s.Row(), 25);
  EXPECT_EQ(s.Col(), 1);
  // The interpreter carries on normally after it.
  s.Feed("\e[1;1HZ");
  EXPECT_EQ(s.At(1, 1).ch, 'Z');
}

TEST(LocalScreenBounds, RowsBelowTheWindowAreReachedOnlyAsOnTheCallersTerminal) {
  LocalScreen s(23);
  s.WriteAt(24, 1, std::string(80, 'S'), 0x70);
  s.WriteAt(25, 1, std::string(80, 'T'), 0x1F);
  const std::string before = s.Dump(24, 25);
  // Positions, moves, areas and scrolls from inside the window stay in it.
  s.Feed(
      "\e[99B\e[23;1H\x16\x0d\x1fX\x63\x63\x16\x0c\x1f\x63\x63"
      "\x16\x0b\x05\x01\x01\x63\x63\x16\x0a\x00\x00\x00\xff\xff\e[K\x16\x07\x16\x08\x63\x01"s);
  EXPECT_EQ(s.Dump(24, 25), before);
  EXPECT_EQ(s.Row(), 23);
  // A line feed or a line running on from the window's last row goes below it.
  s.Feed("\e[23;79Habc\r\ncd");
  // "a" and "b" fill columns 79 and 80 of row 23 and "c" wraps to row 24; CR LF then leads to row
  // 25. The S and T beside them show that neither row was cleared on the way.
  EXPECT_EQ(s.RowText(24).substr(0, 3), "cSS");
  EXPECT_EQ(s.RowText(25).substr(0, 3), "cdT");
  // A clear clears the caller's whole screen.
  s.Feed("\x0c");
  for (int row : {24, 25}) {
    EXPECT_EQ(s.RowText(row), std::string(80, ' '));
    EXPECT_EQ(s.At(row, 1).attr, 3);
    EXPECT_EQ(s.At(row, 80).attr, 3);
  }
}

TEST(LocalScreenApi, WriteAtClearAllDumpAndReset) {
  LocalScreen s(23);
  s.WriteAt(25, 75, "0123456789", 0x1E);  // cut at column 80
  // From column 75 there is room for six characters; "6789" is lost rather than wrapped.
  EXPECT_EQ(s.RowText(25).substr(74), "012345");
  EXPECT_EQ(s.Row(), 1);
  s.WriteAt(0, 1, "x", 7);  // outside: nothing
  s.WriteAt(1, -2, "abcd", 7);
  // The text starts at column -2, so "abc" falls on columns -2, -1 and 0 and is cut; only "d"
  // lands on the screen.
  EXPECT_EQ(s.RowText(1).substr(0, 2), "d ");

  s.Feed(
      "\x01"
      "A\e[1;44m");
  const std::string dump = s.Dump(1, 1);
  EXPECT_EQ(dump.substr(0, 4), ".A  ");
  // The 80 characters, a separator, two hex digits for each of the 80 attributes and a line end;
  // the attributes thus begin at index 81.
  EXPECT_EQ(dump.size(), 80u + 1 + 160 + 1);
  EXPECT_EQ(dump.substr(81, 6), "070707");

  s.ClearAll();
  EXPECT_EQ(s.RowText(25), std::string(80, ' '));
  // The blanks come in 07 although the feed above left Attr at 0x1F.
  EXPECT_EQ(s.Dump(25, 25).substr(81, 4), "0707");

  s.Feed("\e[5;5H\e[MF");  // left inside music
  s.Reset(10);
  EXPECT_EQ(s.WinBottom(), 10);
  EXPECT_EQ(s.Row(), 1);
  EXPECT_EQ(s.Attr(), 7);
  s.Feed("\e[20;1HOK");
  // Reset has also set a new window of 10 rows, so the position on row 20 stops at row 10.
  EXPECT_EQ(s.RowText(10).substr(0, 2), "OK");
  s.SetCursor(50, 90);
  EXPECT_EQ(s.Row(), 10);
  EXPECT_EQ(s.Col(), 80);
}

// Streams made of the bytes that drive the parser, split at random points,
// give the same screen as the whole stream; the cursor never leaves the screen.
TEST(LocalScreenProperty, SplitFeedsEqualWholeFeed) {
  // Lead bytes, digits, separators, final letters and control bytes, so that random picks often
  // form whole or broken commands. NUL is not among them, as the literal would end there.
  const std::string alphabet =
      "\e[;?0123456789HfABCDsuJKmMnF\x0e\x16\x19\x01\x02\x03\x04"
      "\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\xc4\xb3 x";
  // The seed is fixed, so a failing round comes up again on the next run.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int length = std::uniform_int_distribution<int>(1, 400)(rng);
    for (int i = 0; i < length; ++i) {
      bytes.push_back(alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)]);
    }
    const int rows = std::uniform_int_distribution<int>(1, 25)(rng);
    LocalScreen whole(rows), split(rows);
    whole.Feed(bytes);
    size_t at = 0;
    while (at < bytes.size()) {
      // A piece can be empty, which must change nothing; short pieces often cut a command in the
      // middle, where the parser has to keep its state between feeds.
      const size_t n = std::uniform_int_distribution<size_t>(0, 7)(rng);
      // substr shortens the last piece to what is left, so "at" may pass the end, which simply
      // ends the loop.
      split.Feed(std::string_view(bytes).substr(at, n));
      at += n;
    }
    ASSERT_EQ(whole.Cells().cells, split.Cells().cells) << "round " << round;
    ASSERT_EQ(whole.Row(), split.Row());
    ASSERT_EQ(whole.Col(), split.Col());
    ASSERT_EQ(whole.Attr(), split.Attr());
    ASSERT_GE(whole.Row(), 1);
    // The limit is the screen's last row and not "rows", because line feeds and wraps may leave
    // the window.
    ASSERT_LE(whole.Row(), kScreenRowsMax);
    ASSERT_GE(whole.Col(), 1);
    ASSERT_LE(whole.Col(), 80);
    ASSERT_EQ(whole.Cells().cursorRow, whole.Row());
    ASSERT_EQ(whole.Cells().cursorCol, whole.Col());
  }
}

}  // namespace
}  // namespace doorkit
