// The local screen against an independent terminal emulator (pyte): the same
// ANSI stream must give the same characters and colours in every cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <random>

#include "doorkit/platform/console.h"
#include "doorkit/terminal/local_screen.h"
#include "doorkit/terminal/screen_diff.h"
#include "doorkit/testing/pyte_screen.h"

namespace doorkit {
namespace {

using namespace std::string_literals;
using testing::kPython;
using testing::PyteAvailable;

const std::string kHeader = "\e[?7h\e[40m\e[2J";

// CP437 text as the caller's UTF-8 terminal gets it: control bytes and escape
// sequences stay as they are, characters 128-255 become their Unicode glyphs.
std::string ToTerminal(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (static_cast<uint8_t>(c) >= 0x80) {
      out += Cp437ToUtf8(std::string_view(&c, 1));
    } else {
      out += c;
    }
  }
  return out;
}

// The cells (and the cursor, unless pyte waits to wrap) where the two differ:
// the local screen with a window of `rows`, a terminal of `terminalRows` (0: as
// many), compared over the terminal's rows.
std::vector<std::string> Differences(const std::string& bytes, int rows, int terminalRows = 0) {
  if (terminalRows == 0) terminalRows = rows;
  LocalScreen local(rows);
  local.Feed(bytes);
  const testing::PyteScreen pyte = testing::RunPyte(ToTerminal(bytes), terminalRows);
  std::vector<std::string> out;
  if (static_cast<int>(pyte.cells.size()) != terminalRows) {
    out.push_back("pyte gave " + std::to_string(pyte.cells.size()) + " rows");
    return out;
  }
  for (int r = 1; r <= terminalRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const auto [ch, attr] = pyte.cells[r - 1][c - 1];
      const Cell& cell = local.At(r, c);
      if (Cp437ToUnicode(cell.ch) != ch || cell.attr != attr) {
        char text[96];
        std::snprintf(text, sizeof text, "%d,%d local U+%04X/%02X pyte U+%04X/%02X", r, c,
                      static_cast<unsigned>(Cp437ToUnicode(cell.ch)), cell.attr,
                      static_cast<unsigned>(ch), attr);
        out.push_back(text);
      }
    }
  }
  if (pyte.col <= kScreenCols && (pyte.row != local.Row() || pyte.col != local.Col())) {
    out.push_back("cursor local " + std::to_string(local.Row()) + "," +
                  std::to_string(local.Col()) + " pyte " + std::to_string(pyte.row) + "," +
                  std::to_string(pyte.col));
  }
  return out;
}

std::string Lines(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

struct Stream {
  const char* name;
  std::string bytes;
  int rows;
  int terminalRows = 0;  // 0: as many as the window
};

TEST(PyteCompare, SameCellsAsAnIndependentTerminal) {
  if (!PyteAvailable()) GTEST_SKIP() << kPython << " cannot import pyte (python3-pyte)";
  const std::vector<Stream> streams = {
      {"cursor moves",
       kHeader + "\e[5;10HA\e[2AB\e[3BC\e[5DD\e[10CE\e[0AF\e[0CG\e[0BH\e[0DI\e[HJ"
                 "\e[22;80HK\e[99;99H\e[DL\e[1;1H\e[50D\e[50AM\e[7fN",
       23},
      {"colours",
       kHeader + "\e[1;33;44mYellow\e[0m plain \e[31mred\e[1mbright\e[0;32m"
                 "green\e[0m \e[7mreverse\e[0m \e[1;7mboldrev\e[0m "
                 "\e[34m\e[43mblue on brown\e[1m bright\e[40m\e[36m cyan\e[m end",
       23},
      {"erase",
       kHeader + "first line of text\r\nsecond line of text\r\nthird\e[2;7H\e[K"
                 "\e[1;6H\e[44m\e[K\e[0m\e[3;1HX",
       23},
      {"wrap at column 80",
       kHeader + "\e[3;41H" + std::string(120, 'w') + "\e[1;31m" + std::string(85, 'r') + "\e[0m",
       23},
      // The caller's terminal has 25 rows below a window of 23.
      {"scrolling", kHeader + Lines(30) + "\e[1;32mlast", 23, 25},
      {"an input line ended on the window's last row",
       kHeader + "\e[23;16Hprompt \e[44m  "
                 "\e[2D12\e[0m\r\nbelow\r\n\e[C\e[Cend",
       23, 25},
      {"a clear reaches the rows below the window", kHeader + "\e[23;1H\r\nbelow\r\nand\e[2J\e[HX",
       23, 25},
      {"scrolling a full screen", kHeader + Lines(40), 25},
      {"box characters",
       kHeader + "\e[1;37;44m\xc9\xcd\xcd\xcd\xbb\e[2;1H\xba\e[0m\xb0\xb1\xb2\e[1;37;44m\xba"
                 "\e[3;1H\xc8\xcd\xcd\xcd\xbc\e[0m\e[5;1H\xda\xc4\xc2\xc4\xbf\e[6;1H\xb3 \xb3 "
                 "\xb3\e[7;1H\xc0\xc4\xc1\xc4\xd9 \xdb\xdc\xdd\xde\xdf \x9b\x9c\xe1\xf8",
       23},
      {"tabs", kHeader + "a\tb\tc\r\n1234567\tX\r\n12345678\tY\e[4;76H\t\tZ", 23},
      {"save and restore", kHeader + "\e[5;5H\e[sABC\e[10;10HDEF\e[uX", 23},
      {"game screen",
       kHeader + "\e[1;37;44m" + std::string(80, ' ') +
           "\e[1;30H\e[1;33mQ U I N T A R A"
           "\e[0m\e[3;1H\e[36m\xda" +
           std::string(30, '\xc4') +
           "\xbf\r\n"
           "\xb3 \e[1;34mBlue\e[0;36m  \e[1;31mRed\e[0;36m  \e[1;32mGreen\e[0;36m"
           "\e[4;32H\xb3\r\n\xc0" +
           std::string(30, '\xc4') +
           "\xd9\e[0m"
           "\e[20;1H\e[1mYour move: \e[0;33m12\e[0m\e[21;1H\e[K",
       23},
  };
  for (const Stream& s : streams) {
    SCOPED_TRACE(s.name);
    const std::vector<std::string> diffs = Differences(s.bytes, s.rows, s.terminalRows);
    EXPECT_TRUE(diffs.empty()) << diffs.size() << " differences, first: " << diffs.front();
  }
}

// A redraw sends only the changes: on an independent terminal of 25 rows the
// screen shown before, followed by those bytes, gives the drawing's screen.
TEST(PyteCompare, ChangesSentLeaveTheDrawingsScreen) {
  if (!PyteAvailable()) GTEST_SKIP() << kPython << " cannot import pyte (python3-pyte)";
  std::mt19937 rng(77);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Positions, colours, box characters and text, all inside the window.
  auto drawing = [&](int steps) {
    static const char* kColours[] = {"0",  "1",  "31", "32", "34",      "37",
                                     "40", "43", "44", "47", "1;36;41", "0;30;47"};
    std::string out;
    for (int i = 0; i < steps; ++i) {
      out += "\e[" + std::to_string(pick(1, 23)) + ";" + std::to_string(pick(1, 68)) + "H";
      out += "\e["s + kColours[pick(0, 11)] + "m";
      if (pick(0, 5) == 0) out += "\e[K";
      const int length = pick(1, 12);
      for (int k = 0; k < length; ++k) {
        out += static_cast<char>(pick(0, 3) == 0 ? pick(0xB0, 0xDF) : pick(32, 126));
      }
    }
    return out;
  };
  struct Pair {
    std::string before, drawing;
  };
  std::vector<Pair> pairs = {
      {kHeader + "\e[23;16HEnter which game? \e[44m   \e[3D12\e[0m\r\n",
       "\e[23;16H\e[1;33m" + std::string(52, ' ') + "\e[23;16HSorry."},
      {kHeader + "\e[5;78H\e[1;31mABCDE", "\e[5;79H\e[0;32mXY\e[6;1HZ"},
      // Colours interleaved cell by cell (a banner), rows ended in coloured blanks.
      {kHeader + "\e[4;1Hold row",
       "\e[3;1H\e[31mAA\e[34mB\e[31mAA\e[34m \e[31mAA\e[34mB\e[31mAA\e[44m     "
       "\e[4;3H\e[1;33;44m\e[K\e[5;76H\e[0;35m     \e[m"},
  };
  for (int i = 0; i < 12; ++i) {
    pairs.push_back({kHeader + drawing(pick(5, 30)), drawing(pick(1, 15))});
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE(i);
    LocalScreen from(23);
    from.Feed(pairs[i].before);
    LocalScreen to = from;
    to.Feed(pairs[i].drawing);
    for (bool clear : {false, true}) {
      const std::optional<std::string> bytes = clear ? EncodeFromClear(from, to, ScreenCodes::kAnsi)
                                                     : EncodeChanges(from, to, ScreenCodes::kAnsi);
      ASSERT_TRUE(bytes.has_value());
      // Through a BBS that turns every LF into CR LF, as the caller gets them.
      std::string passed;
      for (char c : *bytes) {
        if (c == '\n') passed += '\r';
        passed += c;
      }
      const std::vector<std::string> diffs = Differences(pairs[i].before + passed, 23, 25);
      EXPECT_TRUE(diffs.empty()) << diffs.size() << " differences, first: " << diffs.front();
    }
  }
}

// Where the local screen knowingly differs from pyte. Each still differs; should
// one stop differing, the entry no longer belongs here.
TEST(PyteCompare, KnownDifferences) {
  if (!PyteAvailable()) GTEST_SKIP() << kPython << " cannot import pyte (python3-pyte)";
  const std::vector<Stream> known = {
      // ESC [ M is ANSI music to a BBS terminal, delete-lines to pyte.
      {"music",
       kHeader + "text\r\n\e[1;1H\e[MFT120 CDE\x0e"
                 "after",
       23},
      // AVATAR is unknown to pyte.
      {"avatar",
       kHeader + "\x16\x01\x1e"
                 "A\x19-\x05",
       23},
      // FF clears the window in cyan locally; pyte takes it for a line feed.
      {"form feed", kHeader + "text\x0cX", 23},
      // BS blanks the cell it moves to locally; a terminal only moves.
      {"backspace", kHeader + "ABC\b\bX", 23},
      // Every J clears the whole window and homes locally.
      {"erase below", kHeader + "above\e[1;3H\e[0J", 23},
      {"erase mid-screen", kHeader + "\e[5;5HXY\e[2JZ", 23},
      // A line scrolled in takes the current background locally.
      {"scroll in colour", kHeader + "\e[44m" + Lines(26), 23, 25},
      // The last cell of the bottom row scrolls at once locally; pyte waits.
      {"last cell", kHeader + "\e[25;80HZ", 25},
      // Reverse swaps the colours there and then locally; later colours land swapped.
      {"reverse then colour", kHeader + "\e[7m\e[31mX", 23},
      // pyte 0.8 keeps no blink attribute.
      {"blink", kHeader + "\e[5mX", 23},
      // An empty parameter is skipped locally: this is row 5, column 1.
      {"empty parameter", kHeader + "\e[;5HX", 23},
  };
  for (const Stream& s : known) {
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(Differences(s.bytes, s.rows, s.terminalRows).empty());
  }
}

}  // namespace
}  // namespace doorkit
