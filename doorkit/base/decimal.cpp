/*
 * Reads a number from the front of a text in two stages. Scan finds how far the number reaches
 * with NumberLength and converts only that stretch to a double; DecimalNumber returns this double
 * as it is. ReadWhole takes the same double through a rule: divide, round, then hold it to the
 * limits or refuse it. WholeNumber turns an empty result into 0. No state is kept between calls.
 */
#include "doorkit/base/decimal.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace doorkit {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Length of the number at the start of `t` in `form` (0 when there is none).
size_t NumberLength(std::string_view t, NumberForm form) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || (t[i] == '+' && form == NumberForm::kDecimal))) ++i;
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  // Stopping before the point and exponent makes "3.5" read as 3 and "1e1" as 1 in this form.
  if (form == NumberForm::kSignedDigits) return digits == 0 ? 0 : i;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // The count covers both sides of the point, so ".6" is a number while "." and "-" are not.
  if (digits == 0) return 0;
  // An exponent counts only when a digit follows its marker.
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    if (j < t.size() && IsDigit(t[j])) {
      while (j < t.size() && IsDigit(t[j])) ++j;
      // The end moves only after a digit was seen, so "2e+" keeps length 1.
      i = j;
    }
  }
  return i;
}

double Scan(std::string_view text, NumberForm form, bool* found) {
  if (found) *found = false;
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  std::string_view rest = text.substr(start);
  const size_t len = NumberLength(rest, form);
  if (len == 0) return 0;
  if (found) *found = true;
  std::string_view number = rest.substr(0, len);
  bool negative = false;
  if (number.front() == '+' || number.front() == '-') {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  // from_chars is independent of the locale, and takes neither a sign nor a
  // leading point.
  std::string digits(number);
  if (digits.front() == '.') digits.insert(digits.begin(), '0');
  double value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars leaves value unchanged on this error, so it is set here: "1e400" becomes infinity,
  // "1e-400" becomes 0.
  if (ec == std::errc::result_out_of_range) {
    const size_t e = digits.find_first_of("eE");
    const bool tiny = digits.find_first_of("123456789") >= e ||
                      (e != std::string::npos && e + 1 < digits.size() && digits[e + 1] == '-');
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

}  // namespace

double DecimalNumber(std::string_view text, bool* found) {
  return Scan(text, NumberForm::kDecimal, found);
}

std::optional<int64_t> ReadWhole(std::string_view text, const NumberRule& rule) {
  bool found = false;
  double value = Scan(text, rule.form, &found);
  if (!found && rule.strict) return std::nullopt;
  // Dividing comes before rounding: 3599 / 60 is 59.98, which toward zero gives 59.
  if (rule.divisor != 1) value /= rule.divisor;
  value = rule.rounding == Rounding::kTowardZero ? std::trunc(value) : std::nearbyint(value);
  // The limits are compared as doubles before the cast below, because casting an infinity to
  // int64_t is undefined.
  if (value < static_cast<double>(rule.least)) {
    if (rule.strict) return std::nullopt;
    return rule.least;
  }
  if (value > static_cast<double>(rule.most)) {
    if (rule.strict) return std::nullopt;
    return rule.most;
  }
  return static_cast<int64_t>(value);
}

int64_t WholeNumber(std::string_view text, const NumberRule& rule) {
  return ReadWhole(text, rule).value_or(0);
}

}  // namespace doorkit
