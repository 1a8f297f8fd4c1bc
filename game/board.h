// The rules engine: a 59-entry board, the neighbour table of board1.dat loaded
// once, and the operations of one move.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_record.h"

namespace game {

inline constexpr int kNeighbourRecordSize = 36;

struct NeighbourRecord {
  std::array<int16_t, 6> near{};  // distance 1, then 0 slots
  std::array<int16_t, 12> far{};  // distance 2, then 0 slots
};

// board1.dat's 58 records, read once and kept, entry order preserved.
class NeighbourTable {
 public:
  // Empty optional with `error` set when the file is missing, short (fewer than
  // 58 x 36 bytes) or malformed (an entry outside 0-58, a cell naming itself, a
  // near relation that does not hold both ways): an installation fault.
  static std::optional<NeighbourTable> Load(const std::string& path, FileCalls& calls,
                                            std::string* error);
  static std::optional<NeighbourTable> Parse(std::string_view bytes, std::string* error);
  const NeighbourRecord& Of(int cell) const { return records_[cell]; }  // 1..58

 private:
  std::array<NeighbourRecord, kCellCount + 1> records_{};
};

// The geometry of the board (column 0-8, row 1-17), the cells numbered from it.
struct CellPosition {
  int col = 0;
  int row = 0;
};
const std::array<CellPosition, kCellCount + 1>& CellPositions();  // index 1..58
int CellDistance(int a, int b);
// board1.dat as the geometry gives it (58 x 36 bytes).
std::string GenerateNeighbourFile();

using BoardArray = std::array<int16_t, kCellCount + 1>;

struct PieceCounts {
  int c1 = 0, c2 = 0, c3 = 0;
};

// How a move ended: play goes on, or FinishGame must follow.
enum class Settled { kPlayOn, kGameOver };

class Rules {
 public:
  explicit Rules(const NeighbourTable& table) : table_(table) {}

  static void LoadBoard(const GameRecord& r, BoardArray& board);
  static void StoreBoard(const BoardArray& board, GameRecord& r);
  void MarkTargets(BoardArray& board, int cell) const;
  static void ClearTargets(BoardArray& board);
  // Steps 1-3 and 5-6 of a move; `recordMove` runs at step 4 (lastMove, status).
  void ApplyMove(BoardArray& board, GameRecord& r, int piece, int target, int player,
                 const std::function<void()>& recordMove) const;
  static PieceCounts CountPieces(const BoardArray& board);
  bool HasPossiblePlay(const BoardArray& board, int player) const;
  Settled SettleMove(BoardArray& board, GameRecord& r, int mover) const;
  Settled AdvanceTurn(BoardArray& board, GameRecord& r) const;
  static std::string DecideWinner(const PieceCounts& c, const GameRecord& r);

  static bool ValidPiece(const BoardArray& board, int cell, int player);
  static bool ValidTarget(const BoardArray& board, int cell);

 private:
  const NeighbourTable& table_;
};

// --- moves ----------------------------------------------------------------------
// A move of the piece on `from` to the empty cell `to`: one step away it clones
// (the piece stays), two steps away it jumps (the piece leaves its cell). The
// kind follows from the cells' distance, never from a mark on the board.
struct Move {
  int from = 0;
  int to = 0;
  friend bool operator==(const Move&, const Move&) = default;
};

enum class MoveKind { kClone, kJump };
// kJump for cells two steps apart, kClone otherwise (LegalMoves gives no other).
MoveKind KindOf(const Move& m);

// Every move of `player` in board1.dat's order: origin cells 1-58 ascending, for
// each its near entries then its far entries as the table lists them, targets
// holding 0 only. Entry 0 and board entry 0 are never cells. The computer
// opponent's tie-breaks follow this order.
std::vector<Move> LegalMoves(const NeighbourTable& table, const BoardArray& board, int player);

// Makes `m` for `player` (1-3): clears any target marks, empties the origin of a
// jump, puts the piece on the target and gives `player` every piece on the
// target's near cells. std::invalid_argument when `m` is not one of LegalMoves.
void PlayMove(const NeighbourTable& table, BoardArray& board, const Move& m, int player);

}  // namespace game
