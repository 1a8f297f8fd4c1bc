/*
 * Checks that AVATAR streams still draw the same screen when a line puts a CR before each LF. The
 * drawing tests feed two copies of one filled screen: one takes its bytes directly, the other
 * takes the output of LineSafeAvatar after ThroughBbs has altered it, and Difference must then
 * find nothing. LineFeedsSafe is asked about the rewritten bytes as well, so a stream that draws
 * right by luck still fails.
 */
#include "doorkit/terminal/line_safe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace doorkit {
namespace {

using namespace std::string_literals;

// What a BBS passes on: every LF as CR LF.
std::string ThroughBbs(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // An LF that already follows a CR gets another one, "\r\n" becoming "\r\r\n"; the second
    // return finds the cursor at column 1 already.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The first cell, cursor or colour where the screens part; empty when alike.
std::string Difference(const LocalScreen& a, const LocalScreen& b) {
  // Goes past the window's 23 rows to the screen's last, since a line feed can lead below the
  // window.
  for (int r = 1; r <= kScreenRowsMax; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      if (!(a.At(r, c) == b.At(r, c))) {
        return "cell " + std::to_string(r) + "," + std::to_string(c) + ": " +
               std::to_string(a.At(r, c).ch) + "/" + std::to_string(a.At(r, c).attr) + " against " +
               std::to_string(b.At(r, c).ch) + "/" + std::to_string(b.At(r, c).attr);
      }
    }
  }
  if (a.Row() != b.Row() || a.Col() != b.Col()) {
    return "cursor " + std::to_string(a.Row()) + "," + std::to_string(a.Col()) + " against " +
           std::to_string(b.Row()) + "," + std::to_string(b.Col());
  }
  if (a.Attr() != b.Attr()) return "attribute " + std::to_string(a.Attr());
  return {};
}

// A screen with something on every row to scroll and to write over.
LocalScreen Filled() {
  LocalScreen screen(23);
  for (int r = 1; r <= 23; ++r) {
    // The row goes in as a raw byte, so row 10 puts an LF inside the goto; that does no harm here,
    // as these bytes do not pass through ThroughBbs.
    screen.Feed("\x16\x08"s + static_cast<char>(r) + '\x01' + "row " + std::to_string(r) +
                std::string(30, static_cast<char>('a' + r)));
  }
  // Leaves the cursor at row 3, column 5, which the texts expected in the character-ten test count
  // on.
  screen.Feed("\x16\x08\x03\x05");
  return screen;
}

TEST(LineSafe, AvatarBytesWithTensGiveTheirCellsThroughTheLine) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"row and column 10", "\x16\x08\x0a\x0aX\x16\x08\x0a\x03Y\x16\x08\x02\x0aZ"},
      {"attribute 10, then blinking", "\x16\x01\x0agreen\x16\x02!"},
      {"attribute 10 when it is already the colour", "\x16\x01\x0a\x16\x01\x0a"},
      {"a repeat of ten", "\x19\xc4\x0a|"},
      {"a fill in attribute 10", "\x16\x0c\x0a\x02\x05\x16\x0d\x0a#\x01\x0a"},
      {"a scroll up, the command 10", "\x16\x0a\x02\x03\x01\x08\x28"},
      {"a pattern repeated ten times", "\x16\x19\x02-=\x0a"},
      {"line feeds in mid-row, and below the window", "ab\ncd\x16\x08\x17\x05\n\n\nrow 25\n"},
      {"a line feed after a CR that is an attribute", "\x16\x01\x0d\n"},
      {"an ANSI screen file's lines", "\x1b[1;32mGreen\r\n\x1b[0;36mCyan\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LocalScreen start = Filled();
    LocalScreen straight = start;
    straight.Feed(c.bytes);
    const std::string safe = LineSafeAvatar(start, c.bytes);
    EXPECT_TRUE(LineFeedsSafe(safe)) << "a bare LF";
    LocalScreen caller = start;
    caller.Feed(ThroughBbs(safe));
    EXPECT_EQ(Difference(caller, straight), "");
  }
}

TEST(LineSafe, ACharacterTenBecomesABlankOnBothScreens) {
  const LocalScreen start = Filled();
  // A repeat, and a fill, which leaves the cursor where it was.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x19\x0a\x03|", "   |"},
      {"\x16\x0d\x1e\x0a\x00\x02|"s, "|  d"},
  };
  for (const auto& [bytes, row] : cases) {
    const std::string safe = LineSafeAvatar(start, bytes);
    EXPECT_TRUE(LineFeedsSafe(safe));
    // Both copies take the rewritten bytes, unlike in the test above: the original would draw
    // character 10 itself, not the blank that replaces it.
    LocalScreen local = start;
    local.Feed(safe);
    LocalScreen caller = start;
    caller.Feed(ThroughBbs(safe));
    EXPECT_EQ(Difference(caller, local), "");
    // Index 4 is column 5, where the cursor started. The fill blanks columns 5 to 7 and leaves the
    // cursor at 5, so the bar covers the first blank and column 8 keeps its "d".
    EXPECT_EQ(local.RowText(3).substr(4, 4), row);
  }
}

TEST(LineSafe, BytesThatPassAlreadyAreLeftAlone) {
  const LocalScreen start = Filled();
  for (const std::string& bytes :
       {"no line feed \x16\x08\x05\x07"s, "a line\r\n\x1b[33mand one more\r\n"s}) {
    EXPECT_EQ(LineSafeAvatar(start, bytes), bytes);
  }
}

}  // namespace
}  // namespace doorkit
