// The kit's own ANSI + AVATAR interpreter: decodes the bytes sent to the caller
// and writes them into the local cell buffer, so the sysop sees what the caller sees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/platform/cells.h"

namespace doorkit {

class LocalScreen {
 public:
  explicit LocalScreen(int screenRows = 23);

  // Attribute 7, window rows 1..screenRows and columns 1..80, cursor at 1,1,
  // every parser state back to normal. Rows below the window are not touched.
  void Reset(int screenRows);

  // The local interpreter, one byte at a time; Feed(a); Feed(b) == Feed(a + b).
  void Feed(std::string_view bytes);
  void FeedByte(uint8_t b);

  // Clears the window in the current attribute and homes the cursor.
  void ClearWindow();
  // Clears all 25 rows in attribute 7 (the kit's "clear the local screen").
  void ClearAll();

  // Writes straight into video memory without moving the cursor (status line).
  void WriteAt(int row, int col, std::string_view text, uint8_t attr);

  int Row() const { return row_; }
  int Col() const { return col_; }
  void SetCursor(int row, int col);  // limited to the window
  uint8_t Attr() const { return attr_; }
  void SetAttr(uint8_t attr) { attr_ = attr; }
  bool AvatarLocal() const { return avatarLocal_; }
  void SetAvatarLocal(bool on) { avatarLocal_ = on; }
  int WinTop() const { return winTop_; }
  int WinBottom() const { return winBottom_; }

  const CellBuffer& Cells() const { return cells_; }
  const Cell& At(int row, int col) const { return cells_.At(row, col); }
  // Text of one row (80 characters, code page 437).
  std::string RowText(int row) const;
  // A text-and-attribute dump of rows first..last for golden files: each row as
  // its characters (CP437 bytes < 32 shown as '.'), then a line of attribute hex
  // digit pairs.
  std::string Dump(int first = 1, int last = 25) const;

 private:
  // The fields of the local screen state; the parser's own state follows.
  CellBuffer cells_;
  int row_ = 1, col_ = 1;
  int winLeft_ = 1, winTop_ = 1, winRight_ = 80, winBottom_ = 23;
  uint8_t attr_ = 7;
  int savedRow_ = 1, savedCol_ = 1;
  bool avatarLocal_ = true;
};

}  // namespace doorkit
