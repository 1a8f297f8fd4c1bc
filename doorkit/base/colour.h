// The sixteen colours of the PC text screen, by their numbers there: a screen
// attribute is the background's number times 16 plus the foreground's.
#pragma once

#include <cstdint>

namespace doorkit {

enum class Colour : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kWhite = 7,
  kDarkGrey = 8,
  kBrightBlue = 9,
  kBrightGreen = 10,
  kBrightCyan = 11,
  kLightRed = 12,
  kBrightMagenta = 13,
  kYellow = 14,
  kBrightWhite = 15,
};

constexpr int ColourNumber(Colour c) { return static_cast<int>(c); }
constexpr Colour ColourFromNumber(int n) { return static_cast<Colour>(n & 15); }
// The first bright colour: the ones from here on are the first eight made bright.
inline constexpr int kFirstBright = ColourNumber(Colour::kDarkGrey);

// The attribute bit that makes a cell blink (the background's brightness bit).
inline constexpr uint8_t kBlinkBit = 0x80;

constexpr uint8_t Attribute(Colour fg, Colour bg) {
  return static_cast<uint8_t>(ColourNumber(bg) * 16 + ColourNumber(fg));
}
constexpr Colour Foreground(uint8_t attr) { return ColourFromNumber(attr % 16); }
constexpr Colour Background(uint8_t attr) { return ColourFromNumber(attr / 16); }

}  // namespace doorkit
