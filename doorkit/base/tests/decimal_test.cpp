#include "doorkit/base/decimal.h"

#include <gtest/gtest.h>

#include <optional>

namespace doorkit {
namespace {

constexpr std::nullopt_t kRefused = std::nullopt;

// Every reader of the system over the same texts: the columns differ only where
// a reader's rule says so (the kit's fields take digits alone, CHAIN.TXT's
// seconds become minutes toward zero, the 16-bit settings are held, QNTMAINT
// refuses what it cannot use).
TEST(NumberRule, EveryReaderOverTheSameTexts) {
  struct Case {
    const char* text;
    int64_t typed, config, dropFile, secondsAsMinutes, kitField, recordCount;
    std::optional<int64_t> maintLimit;
  };
  const Case cases[] = {
      // text        typed   config dropFile chain kit   count  maint
      {"7", 7, 7, 7, 0, 7, 7, 7},
      {"  12x", 12, 12, 12, 0, 12, 12, 12},
      {"2.5", 2, 2, 2, 0, 2, 2, 2},
      {"3.5", 4, 4, 4, 0, 3, 4, 4},
      {"-2.5", -2, -2, -2, 0, -2, -2, kRefused},
      {"-3.5", -4, -4, -4, 0, -3, -4, kRefused},
      {"+5", 5, 5, 5, 0, 0, 5, 5},
      {".6", 1, 1, 1, 0, 0, 1, 1},
      {"1e1", 10, 10, 10, 0, 1, 10, 10},
      {"1E2", 100, 100, 100, 1, 1, 100, 100},
      {"2e", 2, 2, 2, 0, 2, 2, 2},
      {"15e-1", 2, 2, 2, 0, 15, 2, 2},
      {"0x10", 0, 0, 0, 0, 0, 0, 0},
      {"3599", 3599, 3599, 3599, 59, 3599, 3599, 3599},
      {"-3599", -3599, -3599, -3599, -59, -3599, -3599, kRefused},
      {"99999", 99999, 32767, 99999, 1666, 99999, 99999, kRefused},
      {"-99999", -99999, -32768, -99999, -1666, -99999, -99999, kRefused},
      {"9e99", 2147483647, 32767, 2147483647, 2147483647, 9, 2147483647, kRefused},
      {"-9e99", -2147483648, -32768, -2147483647, -2147483647, -9, -2147483648, kRefused},
      {"1e400", 2147483647, 32767, 2147483647, 2147483647, 1, 2147483647, kRefused},
      {"1e-400", 0, 0, 0, 0, 1, 0, 0},
      {"99999999999999", 2147483647, 32767, 2147483647, 2147483647, 2147483647, 2147483647,
       kRefused},
      {"abc", 0, 0, 0, 0, 0, 0, kRefused},
      {"", 0, 0, 0, 0, 0, 0, kRefused},
      {"-", 0, 0, 0, 0, 0, 0, kRefused},
      {".", 0, 0, 0, 0, 0, 0, kRefused},
      {"inf", 0, 0, 0, 0, 0, 0, kRefused},
      {"1 2", 1, 1, 1, 0, 1, 1, 1},
  };
  namespace r = number_rule;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + '"');
    EXPECT_EQ(WholeNumber(c.text, r::kTyped), c.typed);
    EXPECT_EQ(WholeNumber(c.text, r::kConfig), c.config);
    EXPECT_EQ(WholeNumber(c.text, r::kDropFile), c.dropFile);
    EXPECT_EQ(WholeNumber(c.text, r::kSecondsAsMinutes), c.secondsAsMinutes);
    EXPECT_EQ(WholeNumber(c.text, r::kKitField), c.kitField);
    EXPECT_EQ(WholeNumber(c.text, r::kRecordCount), c.recordCount);
    EXPECT_EQ(ReadWhole(c.text, r::kMaintLimit), c.maintLimit);
  }
}

}  // namespace
}  // namespace doorkit
