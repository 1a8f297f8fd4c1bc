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
// Blanks, tabs and line ends removed from both ends, as a typed or read-in
// name is taken.
std::string Trim(std::string_view text);
// a-z to A-Z and nothing else: the texts are code page 437, so letters above
// 127 stay as they are whatever the locale says.
char Upper(char c);
std::string Upper(std::string_view text);
// list[1..count]; count in: most pieces wanted, out: pieces stored.
void SplitText(std::string_view text, std::array<std::string, 16>& list, int& count,
               char delimiter);

}  // namespace doorkit
