// The kit's own ANSI + AVATAR interpreter: decodes the bytes sent to the caller
// and writes them into the local cell buffer, so the sysop sees what the caller sees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/base/colour.h"
#include "doorkit/platform/cells.h"

namespace doorkit {

class LocalScreen {
 public:
  // White on black: the attribute of a reset.
  static constexpr uint8_t kPlainAttr = Attribute(Colour::kWhite, Colour::kBlack);

  explicit LocalScreen(int screenRows = 23);

  // Attribute 7, window rows 1..screenRows and columns 1..80, cursor at 1,1,
  // every parser state back to normal. Rows below the window are not touched.
  //
  // The buffer is the caller's screen, 25 rows, also below the door's window:
  // positions (ESC [ H, ^V^H) stay in the window, but a line feed on its last
  // row moves on into the rows below, only the screen's last row scrolls, and a
  // clear clears them too, as on the caller's terminal. Moves from a row below
  // the window stay among those rows.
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
  // No sequence or command half received, no insert mode: the next byte is
  // taken as it comes.
  bool AtRest() const { return state_ == State::kNormal && !insertMode_; }
  // A sequence or command is half received: the next byte belongs to it.
  bool MidSequence() const { return state_ != State::kNormal; }

  const CellBuffer& Cells() const { return cells_; }
  const Cell& At(int row, int col) const { return cells_.At(row, col); }
  // Text of one row (80 characters, code page 437).
  std::string RowText(int row) const;
  // A text-and-attribute dump of rows first..last for golden files: each row as
  // its characters (CP437 bytes < 32 shown as '.'), then a line of attribute hex
  // digit pairs (upper case, "1E" for yellow on blue).
  std::string Dump(int first = 1, int last = 25) const;

 private:
  enum class State : uint8_t {
    kNormal,
    kEscape,         // after ESC
    kSequence,       // after ESC [
    kPrivate,        // after ESC [ ... ?: consumed up to its final byte
    kMusicStart,     // after ESC [ M
    kMusic,          // inside ANSI music, up to ^N or ESC
    kAvatarCommand,  // after ^V
    kAvatarArgs,     // collecting the bytes of an AVATAR command or a ^Y repeat
  };
  static constexpr int kParamSlots = 11;
  static constexpr int kRepeatBudget = kScreenCols * kScreenRowsMax;

  void Normal(uint8_t b);
  void Escape(uint8_t b);
  void Sequence(uint8_t b);
  void FinishSequence(uint8_t final);
  // One AVATAR command: its code, the bytes it collects after the code, and
  // what it does with them.
  // What sets a command apart from the others, stated in its row.
  enum AvatarFlag : uint8_t {
    kAvtPlain = 0,
    kAvtRepeat = 1,       // a repeat: not expanded again inside another repeat
    kAvtLengthFirst = 2,  // its first byte announces how many more follow
    kAvtKeepsInsert = 4,  // insert mode outlasts it
  };
  struct AvatarEntry {
    uint8_t code;
    uint8_t bytes;
    void (LocalScreen::*run)(const uint8_t* bytes);
    uint8_t flags = kAvtPlain;
  };
  static const AvatarEntry* AvatarEntryFor(uint8_t code);
  static const AvatarEntry& CharRepeatEntry();
  void StartAvatar(const AvatarEntry& entry);
  void AvatarCommand(uint8_t b);
  void AvatarArgs(uint8_t b);
  void RunAvatar();
  void Repeat(std::string_view pattern, int count);

  // The AVATAR commands, by name.
  void AvtSetAttr(const uint8_t* a);
  void AvtBlinkOn(const uint8_t* a);
  void AvtCursorUp(const uint8_t* a);
  void AvtCursorDown(const uint8_t* a);
  void AvtCursorLeft(const uint8_t* a);
  void AvtCursorRight(const uint8_t* a);
  void AvtClearToEnd(const uint8_t* a);
  void AvtGoto(const uint8_t* a);
  void AvtInsertOn(const uint8_t* a);
  void AvtScrollUp(const uint8_t* a);
  void AvtScrollDown(const uint8_t* a);
  void AvtClearArea(const uint8_t* a);
  void AvtFillArea(const uint8_t* a);
  void AvtDeleteChar(const uint8_t* a);
  void AvtRepeatPattern(const uint8_t* a);
  void AvtRepeatChar(const uint8_t* a);
  // Scrolls the area a[1..4] (top, left, bottom, right) by a[0] lines.
  void ScrollArea(const uint8_t* a, bool up);
  // From the cursor, rows + 1 rows and columns + 1 columns, in the window.
  void BlankFromCursor(int rows, int columns, uint8_t ch, uint8_t attr);

  void Print(uint8_t ch);
  void LineFeed();
  void Blank(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr);
  void ScrollUp(int top, int left, int bottom, int right, int lines, uint8_t attr);
  void ScrollDown(int top, int left, int bottom, int right, int lines, uint8_t attr);
  // The lowest row a move may reach: the window's, or the screen's from below it.
  int RowLimit() const;
  void MoveTo(int row, int col);  // a move: limited as RowLimit says
  void Place(int row, int col);   // a position: limited to the window
  void PlaceWithin(int row, int col, int bottom);
  // Inside a repeat, takes cells from the command's budget; false (and the
  // repeat ends) when the budget cannot pay for them.
  bool Spend(int cells);
  void Sgr();

  // The fields of the local screen state; the parser's own state follows.
  CellBuffer cells_;
  int row_ = 1, col_ = 1;
  int winLeft_ = 1, winTop_ = 1, winRight_ = 80, winBottom_ = 23;
  uint8_t attr_ = kPlainAttr;
  int savedRow_ = 1, savedCol_ = 1;
  bool avatarLocal_ = true;

  State state_ = State::kNormal;
  int params_[kParamSlots] = {};
  int paramCount_ = 0;
  int value_ = 0;
  bool pending_ = false;
  const AvatarEntry* avt_ = nullptr;  // the command collecting its bytes
  int avtNeed_ = 0;
  int avtHave_ = 0;
  uint8_t avtBytes_[1 + 255 + 1] = {};
  bool avtNoExpand_ = false;  // a repeat met inside a repeat
  bool insertMode_ = false;
  int repeating_ = 0;
  int budget_ = 0;
  bool budgetSpent_ = false;
};

}  // namespace doorkit
