/*
 * Picks and plays Zeldrik's moves on a board array whose entry 0 is not a cell. ChooseZeldrikMove
 * scores the legal moves greedily, one ply deep, and early in the game lets a fixed opening list
 * replace a result that gains nothing. It leaves the board alone; PlayZeldrikMove then applies the
 * move and tells whether the board is full. No state is kept between calls, so the caller supplies
 * the turn counter and style.
 */
#include "opponent/zeldrik_move.h"

#include <stdexcept>

namespace opponent {

namespace {

using game::BoardArray;
using game::Move;
using game::MoveKind;
using game::NeighbourTable;

// Near cells of `cell` holding `value`; 0 entries name no cell and never count.
int NearHolding(const BoardArray& board, const NeighbourTable& table, int cell, int value) {
  int n = 0;
  for (int16_t e : table.Of(cell).near) n += e != 0 && board[e] == value;
  return n;
}

// Every book move starts on one of Zeldrik's starting cells and clones next to it.
constexpr std::array<std::array<Move, 9>, kOpeningStyles> kBook = {{
    {{{1, 3}, {58, 48}, {50, 42}, {1, 2}, {50, 51}, {58, 57}, {1, 4}, {50, 41}, {58, 49}}},
    {{{1, 3}, {50, 42}, {1, 4}, {58, 49}, {50, 41}, {58, 57}, {1, 2}, {58, 48}, {50, 51}}},
    {{{1, 3}, {58, 48}, {58, 57}, {50, 51}, {58, 49}, {1, 2}, {50, 41}, {1, 4}, {50, 42}}},
    {{{1, 3}, {50, 42}, {50, 51}, {1, 2}, {1, 4}, {58, 57}, {58, 48}, {50, 41}, {58, 49}}},
    {{{50, 51}, {1, 2}, {58, 57}, {58, 48}, {1, 4}, {50, 41}, {50, 42}, {1, 3}, {58, 49}}},
}};

}  // namespace

BoardArray ZeldrikStartingBoard() {
  BoardArray board{};
  board[0] = kNoCell;
  for (int cell : {1, 50, 58}) board[cell] = kZeldrik;
  for (int cell : {16, 24, 54}) board[cell] = kCaller;
  return board;
}

int ChooseOpeningStyle(doorkit::Clock& clock) {
  // Rounds to the nearest second, so 8500 ms gives 9, then 9 / 2 + 1 = style 5; 86399999 ms gives
  // 86400 and style 1.
  const int64_t seconds = (clock.Now().millisOfDay + 500) / 1000;
  return static_cast<int>(seconds % 10) / 2 + 1;
}

const std::array<Move, 9>& OpeningBook(int style) {
  if (style < 1 || style > kOpeningStyles) throw std::invalid_argument("opening style 1-5");
  return kBook[static_cast<size_t>(style - 1)];
}

void ScoreCandidate(Search& search, const BoardArray& board, const NeighbourTable& table,
                    const Move& candidate) {
  const MoveKind kind = game::KindOf(candidate);
  // The first candidate is stored at score 0 before its own scoring, so a move exists even if all
  // score below 0. A first jump worth -1 therefore stays at 0, and later jumps need at least 1 to
  // replace it.
  if (!search.haveCandidate) {
    search = {candidate, kind, 0, true};
  }
  const int gain = NearHolding(board, table, candidate.to, kCaller);
  if (kind == MoveKind::kClone) {
    // No bonus for the piece a clone adds, but at equal score it beats a jump.
    if (search.bestScore < gain ||
        (search.bestScore == gain && search.bestKind == MoveKind::kJump)) {
      search = {candidate, kind, gain, true};
    }
    return;
  }
  // A jump pays for the own pieces it leaves beside its origin: taking two and leaving three
  // scores -1. Equal jumps keep the earlier one.
  const int score = gain - NearHolding(board, table, candidate.from, kZeldrik);
  if (search.bestScore < score) search = {candidate, kind, score, true};
}

Search SearchBestMove(const BoardArray& board, const NeighbourTable& table) {
  Search search;
  for (const Move& m : game::LegalMoves(table, board, kZeldrik)) {
    ScoreCandidate(search, board, table, m);
  }
  return search;
}

std::optional<Move> BookMove(const BoardArray& board, int style) {
  for (const Move& m : OpeningBook(style)) {
    // Entries already played fail here because their target is taken, so each call can scan from
    // the start.
    if (board[m.from] == kZeldrik && board[m.to] == game::kEmpty) return m;
  }
  return std::nullopt;
}

std::optional<Move> ChooseZeldrikMove(const BoardArray& board, const NeighbourTable& table,
                                      int turnCounter, int style) {
  const Search search = SearchBestMove(board, table);
  if (!search.haveCandidate) return std::nullopt;
  // When no book entry is usable, the search's move stands.
  if (turnCounter < kBookTurnLimit && search.bestScore < 1) {
    if (auto book = BookMove(board, style)) return book;
  }
  return search.best;
}

game::Settled PlayZeldrikMove(BoardArray& board, const NeighbourTable& table, const Move& move) {
  game::PlayMove(table, board, move, kZeldrik);
  const game::PieceCounts c = game::Rules::CountPieces(board);
  return c.c1 + c.c2 == game::kCellCount ? game::Settled::kGameOver : game::Settled::kPlayOn;
}

void GiveEmptyCells(BoardArray& board, int player) {
  // Starts at 1 so that entry 0 keeps its marker.
  for (int k = 1; k <= game::kCellCount; ++k) {
    if (board[k] == game::kEmpty) board[k] = static_cast<int16_t>(player);
  }
}

}  // namespace opponent
