// Any bytes as board1.dat: refused with a reason, or a table the rules can use
// without reading outside the board.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace game;
  std::string error;
  const auto table =
      NeighbourTable::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!table) {
    if (error.empty()) std::abort();
    return 0;
  }
  const Rules rules(*table);
  for (int players : {2, 3}) {
    GameRecord r = NewGame("Ann", players);
    r.player2 = "Bob";
    if (players == 3) r.player3 = "Cy";
    r.turnName = r.player1;
    BoardArray board{};
    Rules::LoadBoard(r, board);
    // Play the first possible move of each player in turn for a while.
    for (int step = 0; step < 40; ++step) {
      const int player = SeatOf(r, r.turnName);
      if (player == 0) break;
      int piece = 0, target = 0;
      for (int n = 1; n <= kCellCount && !target; ++n) {
        if (!Rules::ValidPiece(board, n, player)) continue;
        rules.MarkTargets(board, n);
        for (int t = 1; t <= kCellCount && !target; ++t) {
          if (Rules::ValidTarget(board, t)) piece = n, target = t;
        }
        if (!target) Rules::ClearTargets(board);
      }
      if (!target) break;
      rules.ApplyMove(board, r, piece, target, player, [] {});
      for (int k = 1; k <= kCellCount; ++k) {
        if (board[k] != game::kEmpty && !game::IsPiece(board[k])) std::abort();
      }
      if (rules.SettleMove(board, r, player) == Settled::kGameOver) {
        Rules::DecideWinner(Rules::CountPieces(board), r);
        break;
      }
    }
  }
  return 0;
}
