#include "doorkit/base/text_pieces.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(TrimRight(c.text), c.trimRight) << c.name;
    EXPECT_EQ(Trim(c.text), c.trim) << c.name;
  }
  // A record field keeps its NULs; a config item keeps a CR it ends with.
  EXPECT_EQ(TrimRight(std::string("ab\0  ", 5), " "), std::string("ab\0", 3));
  EXPECT_EQ(Trim(" \tab\r\t", " \t"), "ab\r");
  EXPECT_EQ(Upper('q'), 'Q');
  EXPECT_EQ(Upper('{'), '{');
}

}  // namespace
}  // namespace doorkit
