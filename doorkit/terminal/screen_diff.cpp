#include "doorkit/terminal/screen_diff.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "doorkit/base/colour.h"
#include "doorkit/terminal/avatar.h"
#include "doorkit/terminal/line_safe.h"

namespace doorkit {

namespace {

constexpr char kFormFeed = 12;
constexpr std::string_view kNewLine = "\r\n";
// A gap longer than this is never cheaper to send again than to skip.
constexpr int kLongestResend = 8;
// Islands of a colour of their own up to this length are sent later, when the
// two colour changes around them would cost more than a skip and a move.
constexpr int kLongestIsland = 8;
constexpr size_t kIslandSaving = 11;
// What a move to an island costs, about, when it is sent.
constexpr size_t kIslandMove = 4;
// A run of blanks this long may be cleared to the end of its row instead; a
// row tries that at most this often.
constexpr int kShortestErase = 8;
constexpr int kEraseTrials = 3;
// A row of this many colours tries them in every order; the 24 orders of four
// cost four times the time for a few bytes.
constexpr size_t kMostLayersOrdered = 3;
// A run of one cell repeated pays with ^Y from this length on (3 bytes).
constexpr int kShortestRepeat = 4;

std::string Avatar(uint8_t command) {
  return {static_cast<char>(avatar::kLead), static_cast<char>(command)};
}

std::string Repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A glyph on every terminal: control bytes would act, DEL is dropped by many.
bool Writable(uint8_t ch) { return ch >= 32 && ch != 127; }

const std::string& Shorter(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

std::string AvatarColour(uint8_t from, uint8_t to) {
  if (from == to) return {};
  if (to == (from | kBlinkBit)) return Avatar(avatar::kBlinkOn);
  // Blink is set on its own: terminals differ on bit 7 in ^V^A.
  const uint8_t steady = to & 0x7F;
  std::string out = AvatarSetAttr(from, steady);
  if (to & kBlinkBit) out += Avatar(avatar::kBlinkOn);
  return out;
}

// Where the caller's cursor stands and the colour it writes in, as the bytes
// sent so far leave them.
struct Pen {
  int row = 1, col = 1;
  uint8_t attr = 7;
  // The caller's cursor is known to stand at row/col, so relative moves may be
  // used: not at the start (a clear may not home it) and not after the last
  // column was written (the terminal may wait there to wrap, or not wrap).
  bool placed = false;
};

class Encoder {
 public:
  Encoder(ScreenCodes codes, int winBottom, Pen pen)
      : codes_(codes), winBottom_(winBottom), pen_(pen) {}

  std::string Colour(uint8_t from, uint8_t to) const {
    return codes_ == ScreenCodes::kAnsi ? SgrChange(from, to) : AvatarColour(from, to);
  }

  // The shortest way from the pen to (row, col). A line feed always goes out
  // as CR LF: BBS packages and telnet servers turn a bare LF into CR LF on its
  // way to the caller, so no move may rely on an LF keeping the column.
  std::string Move(int row, int col) const {
    if (pen_.placed && pen_.row == row && pen_.col == col) return {};
    // Positions reach the window only; the rows below it by new lines.
    std::string best =
        row <= winBottom_
            ? Position(row, col)
            : Position(winBottom_, 1) + Repeated(kNewLine, row - winBottom_) + Horizontal(1, col);
    if (pen_.placed) {
      if (const std::optional<std::string> steps = Vertical(row)) {
        best = Shorter(best, *steps + Horizontal(pen_.col, col));
        best = Shorter(best, "\r" + *steps + Horizontal(1, col));
      }
      if (row > pen_.row)
        best = Shorter(best, Repeated(kNewLine, row - pen_.row) + Horizontal(1, col));
    }
    return best;
  }

  void Emit(const std::string& bytes) { out_ += bytes; }
  void MoveTo(int row, int col) {
    Emit(Move(row, col));
    pen_.row = row;
    pen_.col = col;
    pen_.placed = true;
  }
  void SetAttr(uint8_t attr) {
    Emit(Colour(pen_.attr, attr));
    pen_.attr = attr;
  }
  // Cells sent with their own colour changes; the last colour is the pen's.
  void Sent(const std::string& bytes, uint8_t attr, int cells) {
    Emit(bytes);
    pen_.attr = attr;
    Advance(cells);
  }
  // The pen after `n` cells written from it on one row.
  void Advance(int n) {
    pen_.col += n;
    if (pen_.col > kScreenCols) {
      pen_.col = 1;
      ++pen_.row;
      pen_.placed = false;
    }
  }
  const Pen& pen() const { return pen_; }
  ScreenCodes codes() const { return codes_; }
  std::string& out() { return out_; }
  const std::string& out() const { return out_; }

 private:
  std::string Position(int row, int col) const {
    if (codes_ == ScreenCodes::kAvatar) return AvatarGoto(row, col);
    if (col == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  }

  std::string Steps(int count, char ansiFinal, uint8_t avatarCommand) const {
    if (count == 0) return {};
    if (codes_ == ScreenCodes::kAvatar) return Repeated(Avatar(avatarCommand), count);
    return "\x1b[" + (count == 1 ? std::string() : std::to_string(count)) + ansiFinal;
  }

  // Cursor up or down to `row`, keeping the column; none when a move down
  // cannot get there (it stops at the window's last row, or below the window
  // at the screen's).
  std::optional<std::string> Vertical(int row) const {
    const int from = pen_.row;
    if (row <= from) return Steps(from - row, 'A', avatar::kCursorUp);
    const int limit = from > winBottom_ ? kScreenRowsMax : winBottom_;
    if (row > limit) return std::nullopt;
    return Steps(row - from, 'B', avatar::kCursorDown);
  }

  std::string Horizontal(int from, int col) const {
    if (col > from) return Steps(col - from, 'C', avatar::kCursorRight);
    return Steps(from - col, 'D', avatar::kCursorLeft);
  }

  ScreenCodes codes_;
  int winBottom_;
  Pen pen_;
  std::string out_;
};

// One row as the caller has it while its changes are chosen, and the cells that
// a later pass writes again: until then anything may stand there, so a gap
// over them is crossed by writing whatever is cheapest instead of moving.
struct RowCells {
  std::array<Cell, kScreenCols + 1> have{};
  std::array<bool, kScreenCols + 1> later{};
  // A blank on the background wanted is right whatever its foreground: the
  // foreground of a blank shows nowhere.
  bool byLook = false;

  bool Looks(const Cell& a, const Cell& b) const {
    return a == b || (byLook && a.ch == ' ' && b.ch == ' ' && (a.attr & 0xF0) == (b.attr & 0xF0));
  }
  // The caller already sees `want` in column c.
  bool Right(int c, const Cell& want) const { return Looks(have[c], want); }
};

RowCells RowOf(const LocalScreen& screen, int row, bool byLook) {
  RowCells r;
  r.byLook = byLook;
  for (int c = 1; c <= kScreenCols; ++c) r.have[c] = screen.At(row, c);
  return r;
}

bool SameScreen(const LocalScreen& a, const LocalScreen& b, bool byLook) {
  RowCells looks;
  looks.byLook = byLook;
  for (int row = 1; row <= kScreenRowsMax; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      if (!looks.Looks(a.At(row, col), b.At(row, col))) return false;
    }
  }
  return a.Row() == b.Row() && a.Col() == b.Col() && a.Attr() == b.Attr() &&
         a.AtRest() == b.AtRest();
}

// The cells from the pen to `col` written over (unchanged ones again, in their
// own colour; cells of a later pass as they come), when that is cheaper than a
// move to `col`; false (nothing sent) otherwise.
bool CrossGap(Encoder& e, RowCells& r, const LocalScreen& to, int row, int col) {
  const Pen& pen = e.pen();
  if (!pen.placed || pen.row != row || pen.col >= col || col - pen.col > kLongestResend) {
    return false;
  }
  const uint8_t wanted = to.At(row, col).attr;
  std::string resend;
  uint8_t attr = pen.attr;
  std::array<Cell, kLongestResend> written;
  for (int c = pen.col; c < col; ++c) {
    const Cell& cell = to.At(row, c);
    if (r.Right(c, cell)) {
      if (!Writable(cell.ch)) return false;
      resend += e.Colour(attr, cell.attr);
      attr = cell.attr;
    } else if (!r.later[c]) {
      // A changed cell left for later in this pass is not sent here.
      return false;
    }
    const uint8_t ch = Writable(cell.ch) ? cell.ch : ' ';
    resend += static_cast<char>(ch);
    written[c - pen.col] = Cell{ch, attr};
  }
  const size_t skip = e.Move(row, col).size() + e.Colour(pen.attr, wanted).size();
  if (resend.size() + e.Colour(attr, wanted).size() >= skip) return false;
  for (int c = pen.col; c < col; ++c) r.have[c] = written[c - pen.col];
  e.Sent(resend, attr, col - pen.col);
  return true;
}

// Cells from (row, col) on that `to` holds alike and that need writing, as one
// run: up to the last changed one.
int RunLength(const RowCells& r, const LocalScreen& to, int row, int col) {
  const Cell first = to.At(row, col);
  int changed = 1;
  for (int c = col + 1; c <= kScreenCols && to.At(row, c) == first; ++c) {
    if (row == kScreenRowsMax && c == kScreenCols) break;
    if (!r.Right(c, first)) changed = c - col + 1;
  }
  return changed;
}

// From `col` to the end of the row, the cells still to be written in this pass
// when all of them are blanks of `cell`'s colour and the rest may be blanked (a
// cell of a later pass, or a blank of that colour already): clearing to the end
// of the row gives them all. 0 when a cell in the way forbids that.
int BlanksToEnd(const RowCells& r, const LocalScreen& to, int row, int col) {
  const Cell blank = to.At(row, col);
  if (blank.ch != ' ') return 0;
  int pending = 0;
  for (int c = col; c <= kScreenCols; ++c) {
    const Cell& cell = to.At(row, c);
    if (r.Looks(blank, cell)) {
      if (!r.Right(c, cell)) ++pending;
    } else if (!r.later[c] || r.Right(c, cell)) {
      return 0;
    }
  }
  return pending;
}

std::string EraseToEnd(ScreenCodes codes) {
  return codes == ScreenCodes::kAnsi ? std::string("\x1b[K") : Avatar(avatar::kClearToEnd);
}

// A few changed cells in a colour of their own, amid cells written in the pen's
// colour (a cell's label in a box): sent later with the others of that colour,
// which saves two colour changes for a skip and a move.
struct Island {
  int row, col, length;
  uint8_t attr;
};

bool DeferIsland(const Encoder& e, RowCells& r, const LocalScreen& to, int row, int col,
                 std::vector<Island>& islands) {
  const Pen& pen = e.pen();
  const uint8_t attr = to.At(row, col).attr;
  if (!pen.placed || pen.row != row || pen.col != col || attr == pen.attr) return false;
  int length = 0;
  while (col + length <= kScreenCols && length <= kLongestIsland) {
    const Cell& cell = to.At(row, col + length);
    if (cell.attr != attr || r.Right(col + length, cell) || !Writable(cell.ch)) break;
    ++length;
  }
  const int after = col + length;
  if (length == 0 || length > kLongestIsland || after > kScreenCols) return false;
  const Cell& next = to.At(row, after);
  if (next.attr != pen.attr || r.Right(after, next)) return false;
  const size_t inline_ = e.Colour(pen.attr, attr).size() + e.Colour(attr, pen.attr).size();
  if (inline_ <= kIslandSaving) return false;
  islands.push_back({row, col, length, attr});
  for (int c = col; c < after; ++c) r.later[c] = true;
  return true;
}

// The changes of one row, left to right, islands kept for later; or with a
// `layer`, only its cells of that attribute. False when a cell of the row
// cannot be written.
bool EncodeRow(Encoder& e, RowCells& r, const LocalScreen& to, int row,
               std::vector<Island>& islands, bool& wrote, int layer = -1) {
  int col = 1;
  while (col <= kScreenCols) {
    const Cell& cell = to.At(row, col);
    if (r.Right(col, cell) || (layer >= 0 && cell.attr != layer)) {
      ++col;
      continue;
    }
    wrote = true;
    if (row == kScreenRowsMax && col == kScreenCols) {
      // Writing the screen's last cell would scroll the local screen at once:
      // the cell is filled in place instead.
      e.MoveTo(row, col);
      // A fill's attribute or character of 10 would be changed on the line.
      if (e.codes() == ScreenCodes::kAvatar && Writable(cell.ch) && cell.attr != '\n') {
        e.Emit(Avatar(avatar::kFillArea) + static_cast<char>(cell.attr) +
               static_cast<char>(cell.ch) + std::string(2, '\0'));
      } else if (cell.ch == ' ') {
        e.SetAttr(cell.attr);
        e.Emit(EraseToEnd(e.codes()));
      } else {
        return false;
      }
      r.have[col] = cell;
      ++col;
      continue;
    }
    if (!Writable(cell.ch)) return false;
    if (layer < 0 && DeferIsland(e, r, to, row, col, islands)) {
      col += islands.back().length;
      continue;
    }
    const int blanks = BlanksToEnd(r, to, row, col);
    if (blanks > static_cast<int>(EraseToEnd(e.codes()).size())) {
      if (!CrossGap(e, r, to, row, col)) e.MoveTo(row, col);
      e.SetAttr(cell.attr);
      e.Emit(EraseToEnd(e.codes()));
      std::fill(r.have.begin() + col, r.have.end(), cell);
      ++col;
      continue;
    }
    if (!CrossGap(e, r, to, row, col)) e.MoveTo(row, col);
    e.SetAttr(cell.attr);
    const int run = e.codes() == ScreenCodes::kAvatar ? RunLength(r, to, row, col) : 1;
    if (run >= kShortestRepeat) {
      e.Emit(AvatarRepeat(cell.ch, run));
    } else {
      e.Emit(std::string(1, static_cast<char>(cell.ch)));
    }
    const int written = run >= kShortestRepeat ? run : 1;
    std::fill(r.have.begin() + col, r.have.begin() + col + written, cell);
    e.Advance(written);
    col += written;
  }
  return true;
}

// The row a colour at a time, as a picture's layers, in the order given: the
// cells of the colours still to come may be written over meanwhile.
bool EncodeLayers(Encoder& e, RowCells& r, const LocalScreen& to, int row,
                  const std::vector<uint8_t>& layers, std::vector<Island>& islands, bool& wrote) {
  for (size_t i = 0; i < layers.size(); ++i) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const Cell& cell = to.At(row, c);
      r.later[c] = !r.Right(c, cell) &&
                   std::find(layers.begin() + i + 1, layers.end(), cell.attr) != layers.end();
    }
    if (!EncodeRow(e, r, to, row, islands, wrote, layers[i])) return false;
  }
  return true;
}

// One way of sending a row, tried against the others.
struct RowTrial {
  Encoder e;
  RowCells r;
  std::vector<Island> islands;
  bool wrote;
};

// The row drawn as it is or a colour at a time, either of them after a clear to
// its end in the colour of a run of blanks that reaches it or nearly (a prompt's
// line), whichever is shortest.
bool EncodeRowBest(Encoder& e, const LocalScreen& from, const LocalScreen& to, int row, bool byLook,
                   std::vector<Island>& islands, bool& wrote) {
  const RowTrial start{e, RowOf(from, row, byLook), islands, wrote};
  std::optional<RowTrial> best;
  // A trial's bytes, with those its islands will cost later: their cells and a
  // move to each.
  auto cost = [&](const RowTrial& trial) {
    size_t bytes = trial.e.out().size();
    for (size_t i = islands.size(); i < trial.islands.size(); ++i) {
      bytes += trial.islands[i].length + kIslandMove;
    }
    return bytes;
  };
  auto consider = [&](RowTrial& trial) {
    if (!best || cost(trial) < cost(*best)) best = std::move(trial);
  };
  // Both ways from `base`; false when a cell cannot be written.
  auto tryBoth = [&](const RowTrial& base) {
    RowTrial plain = base;
    if (!EncodeRow(plain.e, plain.r, to, row, plain.islands, plain.wrote)) return false;
    consider(plain);
    std::vector<uint8_t> layers;
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell& cell = to.At(row, col);
      if (base.r.Right(col, cell)) continue;
      if (std::find(layers.begin(), layers.end(), cell.attr) == layers.end()) {
        layers.push_back(cell.attr);
      }
    }
    if (layers.size() < 2) return true;
    auto layered = [&] {
      RowTrial trial = base;
      if (EncodeLayers(trial.e, trial.r, to, row, layers, trial.islands, trial.wrote)) {
        consider(trial);
      }
    };
    if (layers.size() <= kMostLayersOrdered) {
      // Every order of a few colours.
      std::sort(layers.begin(), layers.end());
      do {
        layered();
      } while (std::next_permutation(layers.begin(), layers.end()));
    } else {
      // The pen's colour first, the others as they come.
      auto pen = std::find(layers.begin(), layers.end(), base.e.pen().attr);
      if (pen != layers.end()) std::rotate(layers.begin(), pen, pen + 1);
      layered();
    }
    return true;
  };
  if (!tryBoth(start)) return false;
  int tried = 0;
  for (int col = 1; col <= kScreenCols && tried < kEraseTrials; ++col) {
    const Cell& cell = to.At(row, col);
    if (cell.ch != ' ' || start.r.Right(col, cell)) continue;
    int run = 1;
    while (col + run <= kScreenCols && start.r.Looks(cell, to.At(row, col + run))) ++run;
    if (run < kShortestErase) continue;
    ++tried;
    RowTrial erased = start;
    erased.wrote = true;
    erased.e.MoveTo(row, col);
    erased.e.SetAttr(cell.attr);
    erased.e.Emit(EraseToEnd(erased.e.codes()));
    std::fill(erased.r.have.begin() + col, erased.r.have.end(), cell);
    tryBoth(erased);
    col += run - 1;
  }
  e = std::move(best->e);
  islands = std::move(best->islands);
  wrote = best->wrote;
  return true;
}

// The bytes from `from` to `to`; `byLook`: blanks of the right background are
// left as they stand.
std::optional<std::string> Encode(const LocalScreen& from, const LocalScreen& to, ScreenCodes codes,
                                  bool byLook) {
  if (!from.AtRest() || !to.AtRest() || from.WinTop() != 1 || to.WinTop() != 1 ||
      from.WinBottom() != to.WinBottom()) {
    return std::nullopt;
  }
  Pen start;
  start.row = from.Row();
  start.col = from.Col();
  start.attr = from.Attr();
  Encoder e(codes, from.WinBottom(), start);
  bool wrote = false;
  std::vector<Island> islands;
  for (int row = 1; row <= kScreenRowsMax; ++row) {
    if (!EncodeRowBest(e, from, to, row, byLook, islands, wrote)) return std::nullopt;
  }
  // The islands, a colour at a time, in the order met.
  std::stable_sort(islands.begin(), islands.end(),
                   [](const Island& a, const Island& b) { return a.attr < b.attr; });
  for (const Island& island : islands) {
    e.MoveTo(island.row, island.col);
    e.SetAttr(island.attr);
    std::string text;
    for (int c = island.col; c < island.col + island.length; ++c) {
      text.push_back(static_cast<char>(to.At(island.row, c).ch));
    }
    e.Sent(text, island.attr, island.length);
  }
  const bool cursorStays = !wrote && from.Row() == to.Row() && from.Col() == to.Col();
  if (!cursorStays) e.MoveTo(to.Row(), to.Col());
  e.SetAttr(to.Attr());

  LocalScreen check = from;
  check.Feed(e.out());
  if (!SameScreen(check, to, byLook)) return std::nullopt;
  if (codes == ScreenCodes::kAvatar && !LineFeedsSafe(e.out())) return std::nullopt;
  return std::move(e.out());
}

}  // namespace

std::string ClearCode(ScreenCodes codes) {
  return codes == ScreenCodes::kAnsi ? std::string("\x1b[m\x1b[2J") : std::string(1, kFormFeed);
}

std::optional<std::string> EncodeChanges(const LocalScreen& from, const LocalScreen& to,
                                         ScreenCodes codes) {
  return Encode(from, to, codes, true);
}

std::optional<std::string> EncodeCells(const LocalScreen& from, const LocalScreen& to,
                                       ScreenCodes codes) {
  return Encode(from, to, codes, false);
}

std::optional<std::string> EncodeFromClear(const LocalScreen& from, const LocalScreen& to,
                                           ScreenCodes codes) {
  LocalScreen cleared = from;
  const std::string clear = ClearCode(codes);
  cleared.Feed(clear);
  // A full screen keeps every cell's colours, blanks' too.
  std::optional<std::string> rest = Encode(cleared, to, codes, false);
  if (!rest) return std::nullopt;
  return clear + *rest;
}

}  // namespace doorkit
