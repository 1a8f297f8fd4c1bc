/*
 * Small text helpers that return new strings and leave their input alone; SplitText instead fills
 * the caller's list and count. Letters are changed by plain a-z and A-Z ranges, so the locale
 * plays no part.
 */
#include "doorkit/base/text_pieces.h"

#include <algorithm>

namespace doorkit {

std::string ProperCase(std::string_view text) {
  std::string out(text);
  bool startOfWord = true;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      if (startOfWord) c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      if (!startOfWord) c = static_cast<char>(c - 'A' + 'a');
    }
    // Any other character, a digit too, ends the start of a word: "3RD" becomes "3rd".
    startOfWord = c == '\'' || c == ' ' || c == '-' || c == '.';
  }
  return out;
}

std::string NumText(int32_t n) { return std::to_string(n); }

// The blank stands where a minus would, so 5 and -5 take the same width.
std::string SignedNumText(int32_t n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

std::string TrimRight(std::string_view text, std::string_view padding) {
  const size_t last = text.find_last_not_of(padding);
  return std::string(last == std::string_view::npos ? std::string_view{}
                                                    : text.substr(0, last + 1));
}

std::string Trim(std::string_view text, std::string_view space) {
  const size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(space);
  return std::string(text.substr(first, last - first + 1));
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

void SplitText(std::string_view text, std::array<std::string, 16>& list, int& count,
               char delimiter) {
  // Slot 0 is never filled, so at most 15 of the 16 slots can be used.
  const int wanted = std::clamp(count, 0, static_cast<int>(list.size()) - 1);
  int stored = 0;
  size_t pos = 0;
  while (stored < wanted) {
    size_t d = text.find(delimiter, pos);
    if (d == std::string_view::npos) break;
    list[static_cast<size_t>(++stored)] = std::string(text.substr(pos, d - pos));
    pos = d + 1;
  }
  // The rest becomes a piece only while there is room: with count 3, "a b " ends in an empty third
  // piece, while "a b c d" drops "d".
  if (stored < wanted && !text.empty()) {
    list[static_cast<size_t>(++stored)] = std::string(text.substr(std::min(pos, text.size())));
  }
  count = stored;
}

}  // namespace doorkit
