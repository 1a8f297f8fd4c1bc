// The AVATAR command bytes, as the kit sends them and the local screen reads them.
#pragma once

#include <cstdint>

namespace doorkit::avatar {

// ^V starts a command: its code follows, then the code's bytes.
inline constexpr uint8_t kLead = 22;
// ^Y on its own repeats one character: the character, then the count.
inline constexpr uint8_t kRepeatChar = 25;

enum Code : uint8_t {
  kSetAttr = 1,  // attribute
  kBlinkOn = 2,
  kCursorUp = 3,
  kCursorDown = 4,
  kCursorLeft = 5,
  kCursorRight = 6,
  kClearToEnd = 7,   // to the end of the line
  kGoto = 8,         // row, column
  kInsertOn = 9,     // until the next command
  kScrollUp = 10,    // lines, top, left, bottom, right
  kScrollDown = 11,  // lines, top, left, bottom, right
  kClearArea = 12,   // attribute, rows, columns
  kFillArea = 13,    // attribute, character, rows, columns
  kDeleteChar = 14,
  kRepeatPattern = 25,  // length, pattern, count
};

}  // namespace doorkit::avatar
