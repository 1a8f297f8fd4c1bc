/*
 * Runs ReadNumber over a table of whole, broken and oversized texts and compares the 32-bit
 * results.
 */
#include "doorkit/numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace doorkit {
namespace {

TEST(ReadNumber, ReadsTheLeadingDecimalNumberRoundedHalfToEven) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // The exponent counts before the rounding: "15e-1" is 1.5 and gives 2. One without digits is
  // ignored, so "2e" gives 2. Values out of range stop at the int32_t limits, and text without a
  // number gives 0.
  const Case cases[] = {
      {"7", 7},
      {"07", 7},
      {"  12", 12},
      {" 7x", 7},
      {"58", 58},
      {"2.5", 2},
      {"3.5", 4},
      {"0.5", 0},
      {"1.5", 2},
      {"2.51", 3},
      {"-2.5", -2},
      {"-3.5", -4},
      {"-1", -1},
      {"+5", 5},
      {".5", 0},
      {".6", 1},
      {"1e1", 10},
      {"1E2", 100},
      {"2e", 2},
      {"2e+", 2},
      {"5e-1", 0},
      {"15e-1", 2},
      {"abc", 0},
      {"", 0},
      {".", 0},
      {"-", 0},
      {"x7", 0},
      {"1 2", 1},
      {"1.2.3", 1},
      {"9e99", 2147483647},
      {"-9e99", -2147483647 - 1},
      {"1e-999", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace doorkit
