// How Zeldrik, the computer opponent, chooses and makes its move: a greedy
// one-move search over board1.dat's entry order, and a small opening book for
// its first nine turns.
#pragma once

#include <array>
#include <optional>

#include "doorkit/base/clock.h"
#include "game/board.h"

namespace opponent {

inline constexpr int kZeldrik = game::kPlayer1;  // player 1 of the board screen
inline constexpr int kCaller = game::kPlayer2;
// Entry 0 of Zeldrik's board: never empty and never a piece, so a 0 entry of a
// neighbour list is neither.
inline constexpr int16_t kNoCell = 9;
// The book is consulted while Zeldrik's turn counter is below this.
inline constexpr int kBookTurnLimit = 10;
inline constexpr int kOpeningStyles = 5;

// Zeldrik on 1, 50 and 58, the caller on 16, 24 and 54, entry 0 holding kNoCell.
game::BoardArray ZeldrikStartingBoard();

// The opening style 1-5 of a new game, from the last digit of the clock's
// seconds since midnight rounded to the nearest second: 0-1 -> 1, ..., 8-9 -> 5.
int ChooseOpeningStyle(doorkit::Clock& clock);

// The nine book moves of a style (1-5), in the order they are tried.
const std::array<game::Move, 9>& OpeningBook(int style);

// The state of one search: the best move so far and its score.
struct Search {
  game::Move best{};  // {0, 0} until the first candidate
  game::MoveKind bestKind = game::MoveKind::kClone;
  int bestScore = 0;  // starts at 0, never below
  bool haveCandidate = false;
};

// One candidate against the search so far. The first candidate is taken as the
// fallback whatever its score (the score stays 0). A clone scores the caller's
// pieces it converts and replaces a lower best, or an equal best jump; a jump
// scores those minus Zeldrik's own pieces around the cell it leaves and replaces
// only a lower best. Otherwise the earlier candidate stays.
void ScoreCandidate(Search& search, const game::BoardArray& board,
                    const game::NeighbourTable& table, const game::Move& candidate);

// Every legal move of Zeldrik through ScoreCandidate, in LegalMoves order.
Search SearchBestMove(const game::BoardArray& board, const game::NeighbourTable& table);

// The first usable entry of the style's book: origin holding Zeldrik's piece,
// target empty.
std::optional<game::Move> BookMove(const game::BoardArray& board, int style);

// Zeldrik's move on `board` (what entry 0 holds does not matter). `turnCounter`
// is Zeldrik's turn counter already raised for this turn (1 on its first turn):
// below kBookTurnLimit and with no converting move the book is played. Empty when
// no Zeldrik piece can move.
std::optional<game::Move> ChooseZeldrikMove(const game::BoardArray& board,
                                            const game::NeighbourTable& table, int turnCounter,
                                            int style);

// Makes Zeldrik's move (any marks shown for it are cleared first): the origin of a
// jump empties, the target and every piece next to it become Zeldrik's.
// kGameOver when the board is full afterwards.
game::Settled PlayZeldrikMove(game::BoardArray& board, const game::NeighbourTable& table,
                              const game::Move& move);

// Every empty cell given to `player`: the end of a game in which the other side
// has no possible play.
void GiveEmptyCells(game::BoardArray& board, int player);

}  // namespace opponent
