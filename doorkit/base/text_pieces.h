// Text helpers that need no Door: what the drop-file readers and the screens
// both build their texts with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

std::string ProperCase(std::string_view text);
std::string NumText(int32_t n);
// Number with one leading blank when not negative, as messages write it.
std::string SignedNumText(int32_t n);
// Trailing blanks (and NULs) removed.
std::string TrimRight(std::string_view text);
// list[1..count]; count in: most pieces wanted, out: pieces stored.
void SplitText(std::string_view text, std::array<std::string, 16>& list, int& count,
               char delimiter);

}  // namespace doorkit
