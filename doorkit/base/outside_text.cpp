/*
 * Swaps control bytes for blanks one for one, so the length stays the same.
 */
#include "doorkit/base/outside_text.h"

#include <algorithm>

namespace doorkit {

namespace {
bool Control(char c) {
  // Where char is signed, bytes above 127 would otherwise count as below 32.
  const auto b = static_cast<unsigned char>(c);
  return b < 32 || b == 127;
}
}  // namespace

std::string CleanText(std::string_view text) {
  std::string out(text);
  std::replace_if(out.begin(), out.end(), Control, ' ');
  return out;
}

bool IsClean(std::string_view text) { return std::none_of(text.begin(), text.end(), Control); }

}  // namespace doorkit
