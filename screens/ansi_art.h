// Builds fixed ANSI screen lines from a picture of the cells they must leave on a
// freshly cleared screen, spending as few bytes as the picture allows: untouched
// cells are skipped with ESC[nC, and a colour sequence is sent only when the next
// cell needs a colour that the terminal does not have yet.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/base/colour.h"

namespace screens::art {

inline constexpr int kAny = -1;  // this part of the colour does not show

struct ArtCell {
  bool set = false;
  uint8_t ch = ' ';
  int fg = kAny;  // PC colour 0-15 or kAny
  int bg = kAny;  // PC colour 0-7 or kAny
};

// Rows 1-23, columns 1-79 (column 80 is never written: it would wrap the line).
class Picture {
 public:
  static constexpr int kRows = 23;
  static constexpr int kCols = 79;

  // A blank shows only its background, a full block only its foreground.
  void Put(int row, int col, uint8_t ch, doorkit::Colour fg, doorkit::Colour bg);
  void Text(int row, int col, std::string_view text, doorkit::Colour fg, doorkit::Colour bg);
  const ArtCell& At(int row, int col) const { return cells_[row - 1][col - 1]; }
  bool IsSet(int row, int col) const;

 private:
  std::array<std::array<ArtCell, kCols>, kRows> cells_{};
};

// The terminal's colour as far as the lines sent so far have set it.
struct ColourState {
  int fg = doorkit::ColourNumber(doorkit::Colour::kWhite);
  int bg = doorkit::ColourNumber(doorkit::Colour::kBlack);
  auto operator<=>(const ColourState&) const = default;
};

// The shortest SGR sequence that gives a cell of colour fg/bg (either may be
// kAny), empty when none is needed; `state` follows.
std::string ColourChange(ColourState& state, int fg, int bg);

// One row's line, sent after GotoXY(row, 1), from the state the previous line
// left. Cells not set are assumed blank on black, as a clear screen leaves them.
std::string EncodeRow(const Picture& picture, int row, ColourState& state);

// Lines for rows first..last, index first..last of the result (others empty),
// sent in order after GotoXY(row, 1) each. Each line's colour state is the one
// the line before left, and each is chosen so that the whole set is short.
std::array<std::string, Picture::kRows + 1> EncodeRows(const Picture& picture, int first, int last,
                                                       ColourState& state);

}  // namespace screens::art
