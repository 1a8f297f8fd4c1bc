/*
 * Runs SplitLines over a table of texts with LF, CR LF and mixed ends, and with a final CR under
 * both FinalCr values.
 */
#include "doorkit/base/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace doorkit {
namespace {

struct LinesCase {
  const char* name;
  // The case owns its text, because the lines SplitLines returns are views into it.
  std::string text;
  FinalCr finalCr;
  std::vector<std::string_view> lines;
};

// Just one CR goes with each LF: "a\rb\r\r\n" gives "a\rb\r".
TEST(SplitLines, EndsAtLfWithItsCrRemoved) {
  const FinalCr kRemoved = FinalCr::kRemoved, kKept = FinalCr::kKept;
  const LinesCase cases[] = {
      {"empty", "", kRemoved, {}},
      {"LF only", "a\nb\n", kRemoved, {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", kRemoved, {"a", "b"}},
      {"mixed, with blank lines", "a\r\n\nb\n\r\nc\r\n", kRemoved, {"a", "", "b", "", "c"}},
      {"last line without an end", "a\nlast", kRemoved, {"a", "last"}},
      {"a CR not before LF stays", "a\rb\r\r\nc", kRemoved, {"a\rb\r", "c"}},
      {"a final CR removed", "a\nb\r", kRemoved, {"a", "b"}},
      {"a final CR kept", "a\r\nb\r", kKept, {"a", "b\r"}},
      {"a lone CR is a line", "\r", kRemoved, {""}},
      {"NUL bytes are text", std::string("a\0b\n", 4), kRemoved, {std::string_view("a\0b", 3)}},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Views compare by content, so the expected literals need not be the same memory.
    EXPECT_EQ(SplitLines(c.text, c.finalCr), c.lines);
  }
}

}  // namespace
}  // namespace doorkit
