/*
 * Checks the helpers for case, trimming, number text and splitting, largely through tables of
 * inputs and expected results. The calls with an explicit padding set show where the default sets
 * differ from what record fields and config items need.
 */
#include "doorkit/base/text_pieces.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace doorkit {
namespace {

struct TextCase {
  const char* name;
  std::string text;
  std::string upper, trimRight, trim;
};

TEST(TextPieces, UpperTrimRightAndTrim) {
  const TextCase cases[] = {
      {"empty", "", "", "", ""},
      {"only blanks", "   ", "   ", "", ""},
      {"letters and digits", "ab1Z", "AB1Z", "ab1Z", "ab1Z"},
      {"inner blanks stay", "  a b  ", "  A B  ", "  a b", "a b"},
      {"NULs: TrimRight drops them, Trim keeps them", std::string("ab \0 \0", 6),
       std::string("AB \0 \0", 6), "ab", std::string("ab \0 \0", 6)},
      {"tabs and line ends", "\t x.cfg \r\n", "\t X.CFG \r\n", "\t x.cfg \r\n", "x.cfg"},
      // Code page 437 letters above 127 are never a-z, in any locale.
      {"bytes above 127 stay", "\x84\x94z", "\x84\x94Z", "\x84\x94z", "\x84\x94z"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Upper(c.text), c.upper) << c.name;
    // The table pins both default sets: TrimRight drops blanks and NULs but keeps tabs and line
    // ends, while Trim drops blanks, tabs and line ends but keeps NULs.
    EXPECT_EQ(TrimRight(c.text), c.trimRight) << c.name;
    EXPECT_EQ(Trim(c.text), c.trim) << c.name;
  }
  // A record field keeps its NULs; a config item keeps a CR it ends with.
  EXPECT_EQ(TrimRight(std::string("ab\0  ", 5), " "), std::string("ab\0", 3));
  // The CR is not in the given set, so trimming from the right stops at it.
  EXPECT_EQ(Trim(" \tab\r\t", " \t"), "ab\r");
  EXPECT_EQ(Upper('q'), 'Q');
  // '{' is the character right after 'z', so this checks the upper edge of the range.
  EXPECT_EQ(Upper('{'), '{');
}

TEST(TextPieces, ProperCase) {
  EXPECT_EQ(ProperCase("JOHN o'BRIEN-SMITH"), "John O'Brien-Smith");
  EXPECT_EQ(ProperCase("j.r. EWING  jr"), "J.R. Ewing  Jr");
  // A digit ends the start of a word, so the R after 3 becomes small.
  EXPECT_EQ(ProperCase("3RD mAN"), "3rd Man");
  EXPECT_EQ(ProperCase(""), "");
}

TEST(TextPieces, Numbers) {
  EXPECT_EQ(NumText(-5), "-5");
  EXPECT_EQ(NumText(0), "0");
  EXPECT_EQ(SignedNumText(5), " 5");
  EXPECT_EQ(SignedNumText(0), " 0");
  EXPECT_EQ(SignedNumText(-5), "-5");
}

TEST(TextPieces, TrimRightDropsBlanksAndNuls) {
  // The length is given because a literal taken without it would end at its first NUL.
  EXPECT_EQ(TrimRight(std::string("ab c \0 \0", 8)), "ab c");
  EXPECT_EQ(TrimRight("   "), "");
}

struct SplitCase {
  std::string text;
  int count;
  std::vector<std::string> pieces;
};

TEST(TextPieces, SplitText) {
  const SplitCase cases[] = {
      {"COM1 2400 1", 3, {"COM1", "2400", "1"}},
      {"a b c d", 3, {"a", "b", "c"}},  // stops after count pieces
      {"abc", 3, {"abc"}},              // no delimiter: the whole text
      {"a b ", 3, {"a", "b", ""}},      // the empty rest is one more piece
      {"", 3, {}},
      {"a b", 0, {}},
  };
  for (const SplitCase& c : cases) {
    std::array<std::string, 16> list;
    // SplitText overwrites its count with the number of pieces stored, so it gets a copy.
    int count = c.count;
    SplitText(c.text, list, count, ' ');
    // This has to stop the test on a mismatch, since the loop below indexes pieces by count.
    ASSERT_EQ(count, static_cast<int>(c.pieces.size())) << c.text;
    // Pieces are stored from index 1 on, hence the shift against the expected list.
    for (int i = 0; i < count; ++i) EXPECT_EQ(list[i + 1], c.pieces[i]) << c.text;
  }
}

}  // namespace
}  // namespace doorkit
