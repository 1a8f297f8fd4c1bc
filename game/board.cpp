/*
 * Builds the 58-cell board from its geometry, writes and checks the neighbour table, and carries
 * out moves on a board array indexed from 1. One path works through marks: MarkTargets flags the
 * reachable cells, ApplyMove reads the flag on the target to tell a jump from a clone, then
 * SettleMove looks for the end of the game or hands the turn on through AdvanceTurn. The other
 * path, LegalMoves and PlayMove, takes the kind of a move from CellDistance and touches neither
 * marks nor game record to decide it. Both leave board entry 0 alone, since 0 in a neighbour list
 * means an unused slot.
 */
#include "game/board.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "game/byte_codec.h"

namespace game {

namespace {

constexpr int kColumns = 9;
constexpr int kCenterColumn = 4;
constexpr int kLastRow = 17;
// All three lie on the lattice that BuildPositions walks: its columns hold 5, 6, 7, 8, 9, 8, 7, 6
// and 5 positions, 61 in all, and 61 - 3 gives the 58 cells.
constexpr CellPosition kHoles[] = {{4, 7}, {3, 10}, {5, 10}};
constexpr size_t kNeighbourFileSize = size_t{kCellCount} * kNeighbourRecordSize;

bool IsHole(int col, int row) {
  return std::any_of(std::begin(kHoles), std::end(kHoles),
                     [&](const CellPosition& h) { return h.col == col && h.row == row; });
}

// The V-shaped line a position lies on: 1 at the top corner, 17 at the bottom.
int Chevron(const CellPosition& p) { return p.row + std::abs(p.col - kCenterColumn); }

// The sort fixes the cell numbers, and board1.dat and stored games depend on them. No two cells
// share both chevron and column, so the order is unambiguous: cell 1 is column 4, row 1, and
// chevron 3 gives cells 2, 3 and 4 at columns 3, 4 and 5.
std::array<CellPosition, kCellCount + 1> BuildPositions() {
  std::vector<CellPosition> all;
  for (int col = 0; col < kColumns; ++col) {
    const int inset = std::abs(col - kCenterColumn);
    // Rows go by twos because neighbouring columns are offset by half a cell: column 4 has rows 1,
    // 3 to 17, column 3 has rows 2, 4 to 16.
    for (int row = inset + 1; row <= kLastRow - inset; row += 2) {
      if (!IsHole(col, row)) all.push_back({col, row});
    }
  }
  std::sort(all.begin(), all.end(), [](const CellPosition& a, const CellPosition& b) {
    return Chevron(a) != Chevron(b) ? Chevron(a) < Chevron(b) : a.col < b.col;
  });
  if (all.size() != kCellCount) throw std::logic_error("the board geometry is not 58 cells");
  std::array<CellPosition, kCellCount + 1> out{};
  std::copy(all.begin(), all.end(), out.begin() + 1);
  return out;
}

bool IsCell(int n) { return n >= 1 && n <= kCellCount; }

bool Lists(const std::array<int16_t, 6>& near, int cell) {
  return std::find(near.begin(), near.end(), cell) != near.end();
}

// Fills only cells holding kEmpty; a cell still carrying a target mark would be passed over, so
// marks must be cleared beforehand.
void FillEmpty(BoardArray& board, int player) {
  for (int k = 1; k <= kCellCount; ++k) {
    if (board[k] == kEmpty) board[k] = static_cast<int16_t>(player);
  }
}

}  // namespace

const std::array<CellPosition, kCellCount + 1>& CellPositions() {
  static const std::array<CellPosition, kCellCount + 1> positions = BuildPositions();
  return positions;
}

// Counts steps on the hexagonal lattice, or gives -1 if either number is no cell. Each sideways
// step also covers one row, and the rows left over go two per step: from column 4, row 1 to column
// 3, row 4, dc is 1 and dr is 3, so 1 + (3 - 1) / 2 = 2. Holes do not lengthen the way, so column
// 4, rows 5 and 9 are 2 apart across the hole at row 7.
int CellDistance(int a, int b) {
  if (!IsCell(a) || !IsCell(b)) return -1;
  const CellPosition& p = CellPositions()[a];
  const CellPosition& q = CellPositions()[b];
  const int dc = std::abs(p.col - q.col);
  const int dr = std::abs(p.row - q.row);
  return dc + std::max(0, (dr - dc) / 2);
}

std::string GenerateNeighbourFile() {
  std::string out;
  out.reserve(kNeighbourFileSize);
  for (int n = 1; n <= kCellCount; ++n) {
    std::vector<int> near, far;
    for (int m = 1; m <= kCellCount; ++m) {
      const int d = CellDistance(n, m);
      if (d == 1) near.push_back(m);
      if (d == 2) far.push_back(m);
    }
    if (near.size() > 6 || far.size() > 12) {
      throw std::logic_error("a cell has more neighbours than its record holds");
    }
    // Unused slots become 0 so that the far entries start at the seventh slot in every record;
    // cell 1, for instance, has near entries 2, 3, 4, 0, 0, 0.
    near.resize(6, 0);
    far.resize(12, 0);
    ByteWriter w;
    for (int v : near) w.I16(static_cast<int16_t>(v));
    for (int v : far) w.I16(static_cast<int16_t>(v));
    const auto record = w.Finish<kNeighbourRecordSize>();
    out.append(record.begin(), record.end());
  }
  return out;
}

std::optional<NeighbourTable> NeighbourTable::Parse(std::string_view bytes, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<NeighbourTable> {
    if (error) *error = "board1.dat is damaged: " + why + "; reinstall it from the door's package";
    return std::nullopt;
  };
  // 58 records of 36 bytes make 2088; bytes beyond that are ignored, not refused.
  if (bytes.size() < kNeighbourFileSize) {
    return fail("it holds " + std::to_string(bytes.size()) + " bytes, " +
                std::to_string(kNeighbourFileSize) + " are needed");
  }
  NeighbourTable table;
  for (int n = 1; n <= kCellCount; ++n) {
    const size_t base = size_t(n - 1) * kNeighbourRecordSize;
    ByteReader in({reinterpret_cast<const uint8_t*>(bytes.data()) + base, kNeighbourRecordSize});
    NeighbourRecord& rec = table.records_[n];
    for (size_t i = 0; i < 18; ++i) {
      const int16_t v = in.I16();
      // This range check lets the rest of the code use a non-zero entry as a board or table index
      // without testing it again.
      if (v < 0 || v > kCellCount) {
        return fail("cell " + std::to_string(n) + " names " + std::to_string(v));
      }
      if (v == n) return fail("cell " + std::to_string(n) + " names itself");
      (i < 6 ? rec.near[i] : rec.far[i - 6]) = v;
    }
  }
  // A second pass, because it looks into the records of other cells: they must all be filled and
  // range-checked first. Only near lists are compared; far lists are not checked for symmetry.
  for (int n = 1; n <= kCellCount; ++n) {
    for (int16_t m : table.records_[n].near) {
      if (m != 0 && !Lists(table.records_[m].near, n)) {
        return fail("cell " + std::to_string(n) + " is next to " + std::to_string(m) +
                    " but not the other way round");
      }
    }
  }
  if (error) error->clear();
  return table;
}

std::optional<NeighbourTable> NeighbourTable::Load(const std::string& path, FileCalls& calls,
                                                   std::string* error) {
  std::string bytes;
  bool found = false;
  // An absent file comes back as false and a failed read as FileError, so the two get different
  // messages.
  try {
    found = ReadFileShared(path, bytes, calls, Links::kFollow);
  } catch (const FileError& e) {
    if (error) *error = std::string("board1.dat cannot be read: ") + e.what();
    return std::nullopt;
  }
  if (!found) {
    if (error) *error = "board1.dat is missing: " + path + "; reinstall it from the door's package";
    return std::nullopt;
  }
  return Parse(bytes, error);
}

void Rules::LoadBoard(const GameRecord& r, BoardArray& board) {
  for (int k = 1; k <= kCellCount; ++k) board[k] = r.cells[k - 1];
}

// Copies entries as they are, target marks included, so ClearTargets has to run before a marked
// board is stored.
void Rules::StoreBoard(const BoardArray& board, GameRecord& r) {
  for (int k = 1; k <= kCellCount; ++k) r.cells[k - 1] = board[k];
}

// Near cells are marked first, so a cell named in both lists keeps kNearMark: by then it is no
// longer empty. Earlier marks are not removed, so call ClearTargets before marking for another
// piece.
void Rules::MarkTargets(BoardArray& board, int cell) const {
  if (!IsCell(cell)) return;
  const NeighbourRecord& rec = table_.Of(cell);
  for (int16_t e : rec.near) {
    if (e != 0 && board[e] == kEmpty) board[e] = kNearMark;
  }
  for (int16_t e : rec.far) {
    if (e != 0 && board[e] == kEmpty) board[e] = kFarMark;
  }
}

void Rules::ClearTargets(BoardArray& board) {
  for (int k = 1; k <= kCellCount; ++k) {
    if (board[k] == kNearMark || board[k] == kFarMark) board[k] = kEmpty;
  }
}

// Needs the marks that MarkTargets set for `piece`: without them a jump would be played as a clone
// and leave its origin occupied. Legality is not checked beyond the ranges, so the caller tests
// ValidPiece and ValidTarget first.
void Rules::ApplyMove(BoardArray& board, GameRecord& r, int piece, int target, int player,
                      const std::function<void()>& recordMove) const {
  if (!IsCell(piece) || !IsCell(target) || !IsPiece(player)) {
    throw std::invalid_argument("a move between cells 1-58 by player 1-3");
  }
  // The mark must be read before the next line overwrites it with the player's number.
  if (board[target] == kFarMark) board[piece] = kEmpty;  // a jump leaves its cell
  board[target] = static_cast<int16_t>(player);
  ClearTargets(board);
  // Runs with the piece placed and the marks gone, but before any neighbour changes hands and
  // before `r` receives the new cells.
  if (recordMove) recordMove();
  for (int16_t e : table_.Of(target).near) {
    if (e != 0 && IsPiece(board[e])) board[e] = static_cast<int16_t>(player);
  }
  StoreBoard(board, r);
}

PieceCounts Rules::CountPieces(const BoardArray& board) {
  PieceCounts c;
  for (int k = 1; k <= kCellCount; ++k) {
    c.c1 += board[k] == kPlayer1;
    c.c2 += board[k] == kPlayer2;
    c.c3 += board[k] == kPlayer3;
  }
  return c;
}

// Only kEmpty counts as open, so on a board that still has marks the answer can be a wrong no. One
// open near or far cell is enough.
bool Rules::HasPossiblePlay(const BoardArray& board, int player) const {
  for (int k = 1; k <= kCellCount; ++k) {
    if (board[k] != player) continue;
    const NeighbourRecord& rec = table_.Of(k);
    auto open = [&](int16_t e) { return e != 0 && board[e] == kEmpty; };
    if (std::any_of(rec.near.begin(), rec.near.end(), open) ||
        std::any_of(rec.far.begin(), rec.far.end(), open)) {
      return true;
    }
  }
  return false;
}

// Call after ApplyMove, with the marks cleared. `c` predates any fill made here, so the winner has
// to be decided from a fresh CountPieces.
Settled Rules::SettleMove(BoardArray& board, GameRecord& r, int mover) const {
  const PieceCounts c = CountPieces(board);
  // Tested first, so a move that fills the board ends the game without marking anyone eliminated.
  if (c.c1 + c.c2 + c.c3 == kCellCount) return Settled::kGameOver;
  const int counts[4] = {0, c.c1, c.c2, c.c3};
  if (IsTwoPlayer(r)) {
    const int opponent = NextSeat(mover, true);
    if (counts[opponent] == 0) {
      FillEmpty(board, mover);
      StoreBoard(board, r);
      return Settled::kGameOver;
    }
  } else {
    std::string* seats[4] = {nullptr, &r.player1, &r.player2, &r.player3};
    int wiped = 0;
    for (int p = kPlayer1; p <= kPlayer3; ++p) {
      // A seat eliminated in an earlier turn still counts 0 and is counted again here, so `wiped`
      // reaches 2 even when the two opponents fell in different turns.
      if (p == mover || counts[p] != 0) continue;
      *seats[p] = kEliminated;
      ++wiped;
    }
    if (wiped == 2) {
      FillEmpty(board, mover);
      StoreBoard(board, r);
      return Settled::kGameOver;
    }
  }
  return AdvanceTurn(board, r);
}

// The turn is handed on in `r` before the next player's plays are checked. With three players, if
// the next seat is stuck and the one after it is eliminated, the first pass leaves the turn on the
// eliminated seat and the second moves it on.
Settled Rules::AdvanceTurn(BoardArray& board, GameRecord& r) const {
  const bool twoPlayer = IsTwoPlayer(r);
  // In play at most one seat is eliminated, so one repeat suffices; the bound only
  // keeps a damaged record (two such seats) from holding the caller forever.
  for (int pass = 0; pass < 3; ++pass) {
    const int seat = TurnSeat(r);
    if (seat == 0) return Settled::kPlayOn;
    int next = NextSeat(seat, twoPlayer);
    r.turnName = SeatField(r, next);
    if (!HasPossiblePlay(board, next)) {
      // Of two players, the one left without a play loses the rest of the board;
      // of three, he is passed over. (Seat 3 of a two-player game holds the turn
      // only in a damaged record; it is passed over too.)
      if (twoPlayer && seat != kPlayer3) {
        FillEmpty(board, seat);
        StoreBoard(board, r);
        return Settled::kGameOver;
      }
      // The seat reached by this skip is not checked for a possible play; only an eliminated name
      // sends the loop round again.
      next = NextSeat(next, twoPlayer);
      r.turnName = SeatField(r, next);
    }
    if (r.turnName != kEliminated) return Settled::kPlayOn;
  }
  return Settled::kPlayOn;
}

// A winner must beat both other counts strictly: 20, 20 and 18 is a tie although the third player
// trails.
std::string Rules::DecideWinner(const PieceCounts& c, const GameRecord& r) {
  if (c.c1 > c.c2 && c.c1 > c.c3) return r.player1;
  if (c.c2 > c.c1 && c.c2 > c.c3) return r.player2;
  if (c.c3 > c.c1 && c.c3 > c.c2) return r.player3;
  return "TIE GAME!";
}

bool Rules::ValidPiece(const BoardArray& board, int cell, int player) {
  return IsCell(cell) && board[cell] == player;
}

bool Rules::ValidTarget(const BoardArray& board, int cell) {
  return IsCell(cell) && (board[cell] == kNearMark || board[cell] == kFarMark);
}

// --- moves ----------------------------------------------------------------------

namespace {

// True when `cell` is one of the non-zero entries of `list`.
template <size_t N>
bool Holds(const std::array<int16_t, N>& list, int cell) {
  return cell != 0 && std::find(list.begin(), list.end(), cell) != list.end();
}

}  // namespace

MoveKind KindOf(const Move& m) {
  // Numbers that are not cells have distance -1 and so come out as kClone.
  return CellDistance(m.from, m.to) == 2 ? MoveKind::kJump : MoveKind::kClone;
}

// Expects a board without target marks: a marked cell is not 0 and its move would be missing from
// the list.
std::vector<Move> LegalMoves(const NeighbourTable& table, const BoardArray& board, int player) {
  std::vector<Move> moves;
  for (int from = 1; from <= kCellCount; ++from) {
    if (board[from] != player) continue;
    const NeighbourRecord& rec = table.Of(from);
    // An entry whose distance disagrees with its list (a damaged file) is no move:
    // the kind of a move must not depend on which list named it.
    auto add = [&](int16_t to, int distance) {
      if (to != 0 && board[to] == kEmpty && CellDistance(from, to) == distance) {
        moves.push_back({from, to});
      }
    };
    for (int16_t e : rec.near) add(e, 1);
    for (int16_t e : rec.far) add(e, 2);
  }
  return moves;
}

void PlayMove(const NeighbourTable& table, BoardArray& board, const Move& m, int player) {
  const int distance = CellDistance(m.from, m.to);
  // The origin is checked before the table is indexed with it. A listed target is a non-zero table
  // entry, so it is also a valid board index below.
  const bool listed = IsCell(m.from) && (distance == 1   ? Holds(table.Of(m.from).near, m.to)
                                         : distance == 2 ? Holds(table.Of(m.from).far, m.to)
                                                         : false);
  const int16_t target = listed ? board[m.to] : kEmpty;
  // Marked targets are accepted too, so a move can be made while its choices are still shown on
  // the board.
  const bool open = target == kEmpty || target == kNearMark || target == kFarMark;
  // Everything is checked before the first change, so the board is untouched when this throws.
  if (!IsPiece(player) || !listed || board[m.from] != player || !open) {
    throw std::invalid_argument("not a legal move of player " + std::to_string(player) + ": " +
                                std::to_string(m.from) + " to " + std::to_string(m.to));
  }
  Rules::ClearTargets(board);
  if (distance == 2) board[m.from] = kEmpty;
  board[m.to] = static_cast<int16_t>(player);
  // Pieces are taken around the target only, for clones and jumps alike; the origin's neighbours
  // keep their owners.
  for (int16_t e : table.Of(m.to).near) {
    if (e != 0 && IsPiece(board[e])) board[e] = static_cast<int16_t>(player);
  }
}

}  // namespace game
