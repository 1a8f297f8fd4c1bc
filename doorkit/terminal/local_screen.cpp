/*
 * Turns the bytes sent to the caller into cells. FeedByte hands a byte to the handler of the
 * current parser state, so a sequence may be split between two calls at any point. A completed
 * sequence sets the state back to normal before it acts, because a pattern repeat sends its own
 * bytes through FeedByte again. Cursor changes end in PlaceWithin, which clamps them and mirrors
 * them into the cell buffer. While a pattern repeat runs, Spend must grant the cells before they
 * are written, and its refusal ends the repeat.
 */
#include "doorkit/terminal/local_screen.h"

#include "doorkit/terminal/avatar.h"

#include <algorithm>
#include <array>

namespace doorkit {

namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) to PC colours.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The mask lets callers pass a whole attribute for its low digit: 1E shifted right by 4 gives '1',
// and 1E itself gives 'E'.
char HexDigit(int v) { return "0123456789ABCDEF"[v & 15]; }

}  // namespace

LocalScreen::LocalScreen(int screenRows) { Reset(screenRows); }

// Writes no cell and leaves the AVATAR switch as it was; clearing is up to the caller. The window
// is set before the final Place, which clamps against it. A screenRows of 0 becomes a window of
// one row.
void LocalScreen::Reset(int screenRows) {
  winLeft_ = 1;
  winTop_ = 1;
  winRight_ = kScreenCols;
  winBottom_ = std::clamp(screenRows, 1, kScreenRowsMax);
  attr_ = kPlainAttr;
  savedRow_ = 1;
  savedCol_ = 1;
  state_ = State::kNormal;
  paramCount_ = 0;
  value_ = 0;
  pending_ = false;
  avt_ = nullptr;
  avtNeed_ = 0;
  avtHave_ = 0;
  avtNoExpand_ = false;
  insertMode_ = false;
  repeating_ = 0;
  budget_ = 0;
  budgetSpent_ = false;
  Place(1, 1);
}

void LocalScreen::Feed(std::string_view bytes) {
  for (char c : bytes) FeedByte(static_cast<uint8_t>(c));
}

void LocalScreen::FeedByte(uint8_t b) {
  switch (state_) {
    case State::kMusic:
      // Music is dropped; ^N ends it, and so does an ESC, which then starts a sequence.
      if (b == 14) {
        state_ = State::kNormal;
      } else if (b == 27) {
        state_ = State::kEscape;
      }
      return;
    case State::kMusicStart:
      // Only an F directly after ESC [ M opens music. Another byte is drawn as a character and the
      // M itself leaves no trace.
      state_ = b == 'F' ? State::kMusic : State::kNormal;
      if (b != 'F') Print(b);
      return;
    case State::kAvatarArgs:
      AvatarArgs(b);
      return;
    case State::kAvatarCommand:
      AvatarCommand(b);
      return;
    case State::kEscape:
      Escape(b);
      return;
    case State::kSequence:
      Sequence(b);
      return;
    case State::kPrivate:
      // Terminal modes (ESC [ ? 7 h and the like) mean nothing to video memory.
      if (b == 27) {
        state_ = State::kEscape;
      } else if (b >= 0x40 && b <= 0x7E) {
        state_ = State::kNormal;
      }
      return;
    case State::kNormal:
      Normal(b);
      return;
  }
}

// Without a '[' the ESC is dropped and the byte is drawn through Print, not Normal, so a control
// byte here shows as its glyph instead of acting.
void LocalScreen::Escape(uint8_t b) {
  if (b != '[') {
    state_ = State::kNormal;
    Print(b);
    return;
  }
  state_ = State::kSequence;
  // Missing parameters read as 1, so ESC [ H homes and ESC [ B moves one row. Sgr must go by
  // paramCount_ instead, or a bare ESC [ m would find a 1 and turn on brightness.
  std::fill(std::begin(params_), std::end(params_), 1);
  paramCount_ = 0;
  value_ = 0;
  pending_ = false;
}

void LocalScreen::Normal(uint8_t b) {
  switch (b) {
    case avatar::kLead:
      // With AVATAR off the lead byte is swallowed, not drawn; the same goes for ^Y below, which
      // starts its repeat without a ^V before it.
      if (avatarLocal_) state_ = State::kAvatarCommand;
      return;
    case avatar::kRepeatChar:
      if (avatarLocal_) StartAvatar(CharRepeatEntry());
      return;
    case 12:
      // The colour is set first because ClearWindow blanks in the current attribute.
      attr_ = Attribute(Colour::kCyan, Colour::kBlack);
      ClearWindow();
      return;
    case 27:
      state_ = State::kEscape;
      return;
    case 13:
      MoveTo(row_, winLeft_);
      return;
    case 10:
      LineFeed();
      return;
    case 8:
      // A destructive backspace: the cursor moves first, then the cell it lands on is blanked. In
      // the first column nothing happens, so it never climbs to the row above.
      if (col_ > winLeft_ && Spend(1)) {
        MoveTo(row_, col_ - 1);
        cells_.At(row_, col_) = Cell{' ', attr_};
      }
      return;
    case 9:
      // Terminal tab stops: columns 9, 17, 25, ...
      MoveTo(row_, std::min(((col_ - 1) / 8 + 1) * 8 + 1, winRight_));
      return;
    default:
      Print(b);
      return;
  }
}

void LocalScreen::Sequence(uint8_t b) {
  if (b >= '0' && b <= '9') {
    // The test comes before the digit is added, so 198 followed by 9 is still taken as 1989, and
    // one more digit ends the sequence. This keeps value_ far from overflow.
    if (value_ >= 199) {
      // A number this long is no parameter: the sequence ends and the digit shows.
      state_ = State::kNormal;
      Print(b);
      return;
    }
    value_ = value_ * 10 + (b - '0');
    pending_ = true;
    return;
  }
  if (b == ';') {
    // An empty parameter is skipped, not stored as a default.
    if (pending_ && paramCount_ < kParamSlots - 1) params_[paramCount_++] = value_;
    value_ = 0;
    pending_ = false;
    return;
  }
  if (b == '?') {
    state_ = State::kPrivate;
    return;
  }
  FinishSequence(b);
}

void LocalScreen::FinishSequence(uint8_t final) {
  if (pending_ && paramCount_ < kParamSlots) params_[paramCount_++] = value_;
  state_ = State::kNormal;
  // A count of 0 moves one place, as on the caller's terminal.
  const int count = params_[0] == 0 ? 1 : params_[0];
  switch (final) {
    case 'H':
    case 'f': {
      const int row = params_[0] == 0 ? 1 : params_[0];
      const int col = params_[1] == 0 ? 1 : params_[1];
      // Place clamps to the window, so with 23 rows ESC [ 99 H lands on row 23 and the rows below
      // cannot be addressed this way.
      Place(winTop_ + row - 1, winLeft_ + col - 1);
      return;
    }
    case 'A':
    case 'B':
    case 'C':
    case 'D': {
      const int down = final == 'A' ? -count : final == 'B' ? count : 0;
      const int right = final == 'D' ? -count : final == 'C' ? count : 0;
      MoveTo(row_ + down, col_ + right);
      return;
    }
    case 's':
      savedRow_ = row_;
      savedCol_ = col_;
      return;
    case 'u':
      // The limit is widened to the saved row, so a position saved on row 25 under a 23-row window
      // is restored there and not pulled up to 23.
      PlaceWithin(savedRow_, savedCol_, std::max(winBottom_, savedRow_));
      return;
    case 'J':
      // Every form clears the whole window and homes, as ESC [ 2 J does on a terminal.
      ClearWindow();
      return;
    case 'K':
      // The cursor stays where it is; the encoder in screen_diff.cpp relies on that, as it keeps
      // its pen in place after an erase.
      if (Spend(winRight_ - col_ + 1)) Blank(row_, col_, row_, winRight_, ' ', attr_);
      return;
    case 'm':
      Sgr();
      return;
    case 'M':
      state_ = State::kMusicStart;
      return;
    // A report request changes nothing on screen. Without this case the default would draw the
    // 'n'.
    case 'n':
      return;
    default:
      Print(final);
      return;
  }
}

// Parameters act in order on the running attribute: from 07, ESC [ 33;44 m gives 06 and then 16.
// Unlisted numbers are passed over.
void LocalScreen::Sgr() {
  if (paramCount_ == 0) {
    attr_ = kPlainAttr;
    return;
  }
  for (int i = 0; i < paramCount_; ++i) {
    const int p = params_[i];
    if (p == 0) {
      attr_ = kPlainAttr;
    } else if (p == 1) {
      attr_ |= 0x08;
    } else if (p == 5) {
      attr_ |= kBlinkBit;
    } else if (p == 7) {
      // Swap the colours; brightness and blink stay where they are.
      const int fg = attr_ & 0x07;
      const int bg = (attr_ >> 4) & 0x07;
      // Yellow on blue, 1E, has colour 6 on 1 with the bright bit set; swapped it becomes 69.
      attr_ = static_cast<uint8_t>((attr_ & 0x88) | (fg << 4) | bg);
    } else if (p >= 30 && p <= 37) {
      attr_ = static_cast<uint8_t>((attr_ & ~0x07) | kAnsiToPc[p - 30]);
    } else if (p >= 40 && p <= 47) {
      attr_ = static_cast<uint8_t>((attr_ & ~0x70) | (kAnsiToPc[p - 40] << 4));
    }
  }
}

// Returns null for an unknown code. The table is static, so avt_ may keep pointing into it while
// arguments arrive, also in a copy of the screen.
const LocalScreen::AvatarEntry* LocalScreen::AvatarEntryFor(uint8_t code) {
  using namespace avatar;
  static constexpr AvatarEntry kCommands[] = {
      {kSetAttr, 1, &LocalScreen::AvtSetAttr},
      {kBlinkOn, 0, &LocalScreen::AvtBlinkOn},
      {kCursorUp, 0, &LocalScreen::AvtCursorUp},
      {kCursorDown, 0, &LocalScreen::AvtCursorDown},
      {kCursorLeft, 0, &LocalScreen::AvtCursorLeft},
      {kCursorRight, 0, &LocalScreen::AvtCursorRight},
      {kClearToEnd, 0, &LocalScreen::AvtClearToEnd},
      {kGoto, 2, &LocalScreen::AvtGoto},
      {kInsertOn, 0, &LocalScreen::AvtInsertOn, kAvtKeepsInsert},
      {kScrollUp, 5, &LocalScreen::AvtScrollUp},
      {kScrollDown, 5, &LocalScreen::AvtScrollDown},
      {kClearArea, 3, &LocalScreen::AvtClearArea},
      {kFillArea, 4, &LocalScreen::AvtFillArea},
      {kDeleteChar, 0, &LocalScreen::AvtDeleteChar},
      // The length first; the pattern and the count it announces follow.
      {kRepeatPattern, 1, &LocalScreen::AvtRepeatPattern, kAvtRepeat | kAvtLengthFirst},
  };
  for (const AvatarEntry& e : kCommands)
    if (e.code == code) return &e;
  return nullptr;
}

const LocalScreen::AvatarEntry& LocalScreen::CharRepeatEntry() {
  static constexpr AvatarEntry kCharRepeat = {avatar::kRepeatChar, 2, &LocalScreen::AvtRepeatChar,
                                              kAvtRepeat | kAvtKeepsInsert};
  return kCharRepeat;
}

void LocalScreen::StartAvatar(const AvatarEntry& entry) {
  avt_ = &entry;
  avtNeed_ = entry.bytes;
  avtHave_ = 0;
  // Decided when the repeat starts, not when it runs: a repeat begun at the end of a pattern may
  // get its last bytes after the outer one has finished, and must still not expand.
  avtNoExpand_ = (entry.flags & kAvtRepeat) != 0 && repeating_ > 0;
  if (avtNeed_ == 0) {
    state_ = State::kNormal;
    RunAvatar();
  } else {
    state_ = State::kAvatarArgs;
  }
}

void LocalScreen::AvatarCommand(uint8_t b) {
  const AvatarEntry* entry = AvatarEntryFor(b);
  // An unknown code is drawn as a character; the ^V is lost and insert mode stays as it was.
  if (entry == nullptr) {
    state_ = State::kNormal;
    Print(b);
    return;
  }
  StartAvatar(*entry);
}

void LocalScreen::AvatarArgs(uint8_t b) {
  avtBytes_[avtHave_++] = b;
  // The first byte fixes the total: a length of 3 needs 5 bytes, and 255 needs 257, exactly the
  // size of avtBytes_. A length of 0 still takes its count byte, and then nothing is repeated.
  if ((avt_->flags & kAvtLengthFirst) != 0 && avtHave_ == 1) {
    avtNeed_ = 1 + b + 1;  // length, pattern, count
  }
  if (avtHave_ < avtNeed_) return;
  // This must come before RunAvatar, or the bytes of a pattern would be collected as further
  // arguments. It also lets a sequence left open by the pattern's last byte carry on with the
  // bytes that follow.
  state_ = State::kNormal;
  RunAvatar();
}

void LocalScreen::RunAvatar() {
  // Insert mode lasts until the next ^V command; a ^Y repeat does not end it.
  if ((avt_->flags & kAvtKeepsInsert) == 0) insertMode_ = false;
  (this->*avt_->run)(avtBytes_);
}

void LocalScreen::AvtSetAttr(const uint8_t* a) { attr_ = a[0]; }
void LocalScreen::AvtBlinkOn(const uint8_t*) { attr_ |= kBlinkBit; }
void LocalScreen::AvtCursorUp(const uint8_t*) { MoveTo(row_ - 1, col_); }
void LocalScreen::AvtCursorDown(const uint8_t*) { MoveTo(row_ + 1, col_); }
void LocalScreen::AvtCursorLeft(const uint8_t*) { MoveTo(row_, col_ - 1); }
void LocalScreen::AvtCursorRight(const uint8_t*) { MoveTo(row_, col_ + 1); }
void LocalScreen::AvtGoto(const uint8_t* a) { Place(a[0], a[1]); }
void LocalScreen::AvtInsertOn(const uint8_t*) { insertMode_ = true; }
void LocalScreen::AvtScrollUp(const uint8_t* a) { ScrollArea(a, true); }
void LocalScreen::AvtScrollDown(const uint8_t* a) { ScrollArea(a, false); }
void LocalScreen::AvtClearArea(const uint8_t* a) { BlankFromCursor(a[1], a[2], ' ', a[0]); }
// Attribute, character, rows, columns. Neither the cursor nor attr_ changes, and the encoder in
// screen_diff.cpp counts on both when it fills the screen's last cell.
void LocalScreen::AvtFillArea(const uint8_t* a) { BlankFromCursor(a[2], a[3], a[1], a[0]); }

void LocalScreen::AvtClearToEnd(const uint8_t*) {
  if (Spend(winRight_ - col_ + 1)) Blank(row_, col_, row_, winRight_, ' ', attr_);
}

void LocalScreen::AvtDeleteChar(const uint8_t*) {
  if (!Spend(winRight_ - col_ + 1)) return;
  // Left to right, so that each cell is read before it is overwritten.
  for (int c = col_; c < winRight_; ++c) cells_.At(row_, c) = cells_.At(row_, c + 1);
  cells_.At(row_, winRight_) = Cell{' ', attr_};
}

// The bytes have already been collected when a nested repeat is refused, so its arguments do not
// spill onto the screen as text.
void LocalScreen::AvtRepeatPattern(const uint8_t* a) {
  if (avtNoExpand_) return;
  // The pattern is copied: expanding it collects commands into avtBytes_ again.
  std::array<uint8_t, 255> pattern;
  const int length = a[0];
  std::copy(a + 1, a + 1 + length, pattern.begin());
  Repeat(std::string_view(reinterpret_cast<const char*>(pattern.data()), length), a[length + 1]);
}

void LocalScreen::AvtRepeatChar(const uint8_t* a) {
  // This loop does not go through Repeat and so has no budget of its own; the count byte limits it
  // to 255 cells.
  if (avtNoExpand_) return;
  // The character is written as it is, never interpreted.
  for (int i = 0; i < a[1]; ++i) Print(a[0]);
}

// Clips the area to the window before measuring it: with a 23-row window, rows 1 to 25 count as
// 23, so 24 lines blank the area. Only the rows that become blank are charged. The cursor stays.
void LocalScreen::ScrollArea(const uint8_t* a, bool up) {
  const int top = std::max<int>(a[1], winTop_);
  const int left = std::max<int>(a[2], winLeft_);
  const int bottom = std::min<int>(a[3], winBottom_);
  const int right = std::min<int>(a[4], winRight_);
  if (top > bottom || left > right) return;
  // As with the BIOS call, 0 lines (or more than the area holds) blanks the area.
  const int height = bottom - top + 1;
  const int lines = (a[0] == 0 || a[0] > height) ? height : a[0];
  if (!Spend(lines * (right - left + 1))) return;
  if (up) {
    ScrollUp(top, left, bottom, right, lines, attr_);
  } else {
    ScrollDown(top, left, bottom, right, lines, attr_);
  }
}

// Both counts are offsets: from row 5, column 10, rows 2 and columns 3 cover rows 5 to 7 and
// columns 10 to 13, 12 cells. Zero for both writes just the cursor's cell, without the wrap that
// Print would bring.
void LocalScreen::BlankFromCursor(int rows, int columns, uint8_t ch, uint8_t attr) {
  const int bottom = std::min(row_ + rows, RowLimit());
  const int right = std::min(col_ + columns, winRight_);
  if (Spend((bottom - row_ + 1) * (right - col_ + 1))) Blank(row_, col_, bottom, right, ch, attr);
}

void LocalScreen::Repeat(std::string_view pattern, int count) {
  if (pattern.empty() || count == 0) return;
  // One command writes at most a screenful of cells; a repeat met while this
  // one runs is collected but never expanded, so nothing nests.
  ++repeating_;
  budget_ = kRepeatBudget;
  budgetSpent_ = false;
  // Both loops must stop when the budget is spent, since the rest of the pattern would otherwise
  // still move the cursor or change the colour.
  for (int i = 0; i < count && !budgetSpent_; ++i) {
    for (char c : pattern) {
      FeedByte(static_cast<uint8_t>(c));
      if (budgetSpent_) break;
    }
  }
  --repeating_;
  budgetSpent_ = false;
}

// All or nothing: a charge larger than what is left writes no cell. With 80 by 25 cells the budget
// is 2000, so a repeated form feed clears once and its second clear ends the repeat. Pure cursor
// moves cost nothing.
bool LocalScreen::Spend(int cells) {
  if (repeating_ == 0) return true;
  if (budgetSpent_ || cells > budget_) {
    budgetSpent_ = true;
    return false;
  }
  budget_ -= cells;
  return true;
}

void LocalScreen::Print(uint8_t ch) {
  if (!Spend(1)) return;
  if (insertMode_) {
    // Right to left, so no cell is overwritten before it is copied; the one in the last column is
    // lost.
    for (int c = winRight_; c > col_; --c) cells_.At(row_, c) = cells_.At(row_, c - 1);
  }
  cells_.At(row_, col_) = Cell{ch, attr_};
  if (col_ < winRight_) {
    MoveTo(row_, col_ + 1);
  } else {
    // The wrap happens as soon as the last column is written, not at the next character. On the
    // screen's last row this scrolls at once.
    MoveTo(row_, winLeft_);
    LineFeed();
  }
}

void LocalScreen::LineFeed() {
  // The caller's terminal goes on below the door's window: a line feed on its
  // last row moves into the rows below without scrolling, and only a line feed
  // on the last row of the screen scrolls, the window and those rows together.
  if (row_ < kScreenRowsMax) {
    // MoveTo would not do here: on the window's last row its limit is that same row, and the
    // cursor could not pass into the rows below.
    PlaceWithin(row_ + 1, col_, kScreenRowsMax);
  } else if (Spend(winRight_ - winLeft_ + 1)) {
    ScrollUp(winTop_, winLeft_, kScreenRowsMax, winRight_, 1, attr_);
  }
}

// Needs left <= right. The end is the right cell's address plus one, so At is not asked for a
// column beyond the area.
void LocalScreen::Blank(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
  for (int r = top; r <= bottom; ++r) {
    std::fill(&cells_.At(r, left), &cells_.At(r, right) + 1, Cell{ch, attr});
  }
}

// Needs lines between 1 and the area's height. For rows 1 to 5 and 2 lines, rows 3, 4, 5 go to 1,
// 2, 3 and rows 4 and 5 are blanked. Going from the top down reads each row before it is replaced.
void LocalScreen::ScrollUp(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  for (int r = top; r + lines <= bottom; ++r) {
    std::copy(&cells_.At(r + lines, left), &cells_.At(r + lines, right) + 1, &cells_.At(r, left));
  }
  Blank(bottom - lines + 1, left, bottom, right, ' ', attr);
}

// The mirror of ScrollUp, working from the bottom: for rows 1 to 5 and 2 lines, rows 3, 2, 1 go to
// 5, 4, 3, then rows 1 and 2 are blanked.
void LocalScreen::ScrollDown(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  for (int r = bottom; r - lines >= top; --r) {
    std::copy(&cells_.At(r - lines, left), &cells_.At(r - lines, right) + 1, &cells_.At(r, left));
  }
  Blank(top, left, top + lines - 1, right, ' ', attr);
}

// Under a 23-row window, a move down by 5 from row 24 stops at 25, while one up by 1 reaches 23,
// from where the limit is 23 again.
int LocalScreen::RowLimit() const { return row_ > winBottom_ ? kScreenRowsMax : winBottom_; }

void LocalScreen::MoveTo(int row, int col) { PlaceWithin(row, col, RowLimit()); }

void LocalScreen::Place(int row, int col) { PlaceWithin(row, col, winBottom_); }

void LocalScreen::PlaceWithin(int row, int col, int bottom) {
  row_ = std::clamp(row, winTop_, bottom);
  col_ = std::clamp(col, winLeft_, winRight_);
  // The buffer carries its own copy of the cursor, so row_ and col_ should change only through
  // here.
  cells_.cursorRow = row_;
  cells_.cursorCol = col_;
}

void LocalScreen::ClearWindow() {
  // The caller's terminal clears its whole screen, the rows below the window too.
  const int cells = (kScreenRowsMax - winTop_ + 1) * (winRight_ - winLeft_ + 1);
  // If the budget refuses, the cursor is not homed either.
  if (!Spend(cells)) return;
  Blank(winTop_, winLeft_, kScreenRowsMax, winRight_, ' ', attr_);
  Place(winTop_, winLeft_);
}

// Goes past Spend and leaves attr_ alone: the cells turn plain, but the next character is still
// written in the current colour.
void LocalScreen::ClearAll() {
  Blank(1, 1, kScreenRowsMax, kScreenCols, ' ', kPlainAttr);
  Place(winTop_, winLeft_);
}

void LocalScreen::WriteAt(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || row > kScreenRowsMax) return;
  for (size_t i = 0; i < text.size(); ++i) {
    // Text may start left of the screen: from column -2 the first three characters are skipped and
    // the fourth lands in column 1. What passes the right edge is cut off, not wrapped.
    const long c = col + static_cast<long>(i);
    if (c < 1) continue;
    if (c > kScreenCols) break;
    cells_.At(row, static_cast<int>(c)) = Cell{static_cast<uint8_t>(text[i]), attr};
  }
}

void LocalScreen::SetCursor(int row, int col) { Place(row, col); }

// Either empty, for a row off the screen, or one byte for each column, which may include control
// codes and zero bytes.
std::string LocalScreen::RowText(int row) const {
  std::string text;
  if (row < 1 || row > kScreenRowsMax) return text;
  text.reserve(kScreenCols);
  for (int c = 1; c <= kScreenCols; ++c) text.push_back(static_cast<char>(cells_.At(row, c).ch));
  return text;
}

// The range is clipped to the screen, and an empty range gives an empty string.
std::string LocalScreen::Dump(int first, int last) const {
  first = std::max(first, 1);
  last = std::min(last, kScreenRowsMax);
  std::string out;
  for (int r = first; r <= last; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const uint8_t ch = cells_.At(r, c).ch;
      out.push_back(ch < 32 ? '.' : static_cast<char>(ch));
    }
    out.push_back('\n');
    for (int c = 1; c <= kScreenCols; ++c) {
      const uint8_t attr = cells_.At(r, c).attr;
      out.push_back(HexDigit(attr >> 4));
      out.push_back(HexDigit(attr));
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace doorkit
