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
// The bytes a DOS text may be padded with: blanks, and NULs where a writer
// cleared its buffer first.
inline constexpr std::string_view kBlankAndNul{" \0", 2};
// Trailing bytes of `padding` removed: blanks and NULs unless told otherwise.
std::string TrimRight(std::string_view text, std::string_view padding = kBlankAndNul);
// Bytes of `space` removed from both ends: blanks, tabs and line ends unless
// told otherwise, as a typed or read-in name is taken.
std::string Trim(std::string_view text, std::string_view space = " \t\r\n");
// a-z to A-Z and nothing else: the texts are code page 437, so letters above
// 127 stay as they are whatever the locale says.
char Upper(char c);
std::string Upper(std::string_view text);
// list[1..count]; count in: most pieces wanted, out: pieces stored.
void SplitText(std::string_view text, std::array<std::string, 16>& list, int& count,
               char delimiter);

}  // namespace doorkit
