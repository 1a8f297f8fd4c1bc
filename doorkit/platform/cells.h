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

struct CellBuffer {
  std::array<Cell, kScreenCols * kScreenRowsMax> cells{};
  int cursorRow = 1;  // 1-based
  int cursorCol = 1;

  // 1-based row and column, both already within 1..25 and 1..80.
  Cell& At(int row, int col) { return cells[(row - 1) * kScreenCols + (col - 1)]; }
  const Cell& At(int row, int col) const { return cells[(row - 1) * kScreenCols + (col - 1)]; }
};

}  // namespace doorkit
