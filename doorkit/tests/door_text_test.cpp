/*
 * Checks the kit's small text helpers by value: capitals in names, numbers as text, trimming and
 * splitting.
 */
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doorkit/door.h"

namespace doorkit {
namespace {

// A letter after a blank, dot, apostrophe or hyphen becomes a capital, but one after a digit does
// not: "3RD" gives "3rd". Double blanks stay.
TEST(DoorText, ProperCase) {
  EXPECT_EQ(ProperCase("JOHN o'BRIEN-SMITH"), "John O'Brien-Smith");
  EXPECT_EQ(ProperCase("j.r. EWING  jr"), "J.R. Ewing  Jr");
  EXPECT_EQ(ProperCase("3RD mAN"), "3rd Man");
  EXPECT_EQ(ProperCase(""), "");
}

TEST(DoorText, Numbers) {
  EXPECT_EQ(NumText(-5), "-5");
  EXPECT_EQ(NumText(0), "0");
  // A blank stands where the minus would.
  EXPECT_EQ(SignedNumText(5), " 5");
  EXPECT_EQ(SignedNumText(0), " 0");
  EXPECT_EQ(SignedNumText(-5), "-5");
}

TEST(DoorText, TrimRightDropsBlanksAndNuls) {
  // The length 8 is needed: without it the string would end at the first NUL.
  EXPECT_EQ(TrimRight(std::string("ab c \0 \0", 8)), "ab c");
  EXPECT_EQ(TrimRight("   "), "");
}

struct SplitCase {
  std::string text;
  int count;
  std::vector<std::string> pieces;
};

TEST(DoorText, SplitText) {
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
    int count = c.count;
    // count goes in as the limit and comes out as the number of pieces, which are stored from
    // index 1.
    SplitText(c.text, list, count, ' ');
    ASSERT_EQ(count, static_cast<int>(c.pieces.size())) << c.text;
    for (int i = 0; i < count; ++i) EXPECT_EQ(list[i + 1], c.pieces[i]) << c.text;
  }
}

}  // namespace
}  // namespace doorkit
