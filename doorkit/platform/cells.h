// The local screen's "video memory": 80 x 25 cells of a code page 437 character
// and its attribute (background * 16 + foreground, bit 7 blink).
#pragma once

#include <array>
#include <cstdint>

namespace doorkit {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRowsMax = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

// Alike as the caller sees them: the same character in the same colours, or two
// blanks on one background (a blank's foreground shows nowhere, so a redraw of
// the changes leaves it as it stands).
constexpr bool SeenAlike(Cell a, Cell b) {
  return a == b || (a.ch == ' ' && b.ch == ' ' && (a.attr & 0xF0) == (b.attr & 0xF0));
}

struct CellBuffer {
  std::array<Cell, kScreenCols * kScreenRowsMax> cells{};
  int cursorRow = 1;  // 1-based
  int cursorCol = 1;

  // 1-based row and column, both already within 1..25 and 1..80.
  Cell& At(int row, int col) { return cells[(row - 1) * kScreenCols + (col - 1)]; }
  const Cell& At(int row, int col) const { return cells[(row - 1) * kScreenCols + (col - 1)]; }
};

}  // namespace doorkit
