#include "doorkit/base/decimal.h"

#include <cctype>
#include <cmath>

namespace doorkit {

double DecimalNumber(std::string_view text, bool* found) {
  if (found) *found = false;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double value = 0;
  bool any = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    any = true;
  }
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      value += (text[i] - '0') * scale;
      scale /= 10;
      any = true;
    }
  }
  if (!any || !std::isfinite(value)) return 0;
  if (found) *found = true;
  return negative ? -value : value;
}

}  // namespace doorkit
