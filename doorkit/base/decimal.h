// The one rule by which every program reads a number from text: what a caller
// types, a configuration or drop-file line, a record's count field, QNTMAINT's
// command line. The readers differ only in what the table of rules below says.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace doorkit {

// The decimal number at the start of `text`: leading blanks skipped, an optional
// sign, digits with an optional fraction and an optional exponent ("1e2" is 100,
// "2e" is 2), read up to the first character that cannot continue it ("0x10" is
// 0). 0 when there is none; `found`, when given, tells whether there was one.
// Too large for a double gives an infinity of the number's sign.
double DecimalNumber(std::string_view text, bool* found = nullptr);

enum class NumberForm {
  kDecimal,       // DecimalNumber
  kSignedDigits,  // blanks, an optional "-", digits: the kit's own integer fields
};

enum class Rounding {
  kNearestEven,  // to the nearest whole number, a half to the even neighbour
  kTowardZero,
};

struct NumberRule {
  NumberForm form = NumberForm::kDecimal;
  int64_t least = INT32_MIN;
  int64_t most = INT32_MAX;
  int divisor = 1;  // the number is divided by this before it is rounded
  Rounding rounding = Rounding::kNearestEven;
  // False: no number reads as 0 and a value outside least..most is held to the
  // nearer end. True: either is refused (ReadWhole gives nothing).
  bool strict = false;
};

// Every reader of the system, by what it reads.
namespace number_rule {
// A number the caller types: game numbers, pieces, targets, menu choices.
inline constexpr NumberRule kTyped{};
// Configuration items 10-12 and the drop-file item's IRQ: 16-bit settings.
inline constexpr NumberRule kConfig{NumberForm::kDecimal, -32768, 32767};
// A number inside a drop file (speed code, comm type and handle, emulation).
inline constexpr NumberRule kDropFile{NumberForm::kDecimal, -2147483647, 2147483647};
// Seconds left as whole minutes: CHAIN.TXT's, and any layout's where the sysop
// says his BBS writes seconds.
inline constexpr NumberRule kSecondsAsMinutes{NumberForm::kDecimal, -2147483647, 2147483647, 60,
                                              Rounding::kTowardZero};
// The kit's port, graphics and minutes texts as InitDoor reads them.
inline constexpr NumberRule kKitField{NumberForm::kSignedDigits, -2147483647, 2147483647};
// A win or loss count in Zeldrik's record file.
inline constexpr NumberRule kRecordCount{};
// QNTMAINT's day and forfeit limits: a sysop's typing, so no number, a negative
// one or one past 16 bits is refused rather than read as something else.
inline constexpr NumberRule kMaintLimit{NumberForm::kDecimal,   0,   32767, 1,
                                        Rounding::kNearestEven, true};
}  // namespace number_rule

// The number at the start of `text` as `rule` reads it; empty only for a strict
// rule.
std::optional<int64_t> ReadWhole(std::string_view text, const NumberRule& rule);

// ReadWhole for the rules that are not strict.
int64_t WholeNumber(std::string_view text, const NumberRule& rule);

}  // namespace doorkit
