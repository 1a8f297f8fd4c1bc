// The caller's half of a turn on the game screen, shared by both door programs:
// the message line (row 22, columns 2-74), the piece and target prompts with
// their checks, marks and refusals. No file is touched here.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "doorkit/door.h"
#include "game/board.h"

namespace screens {

// 73 blanks from column 2 of row 22, in 14 on 0.
void ClearMessageLine(doorkit::Door& door);
// `text` at row 22 column 2 in `fg` on 0.
void SayOnMessageLine(doorkit::Door& door, doorkit::Colour fg, std::string_view text);
// The refusal of T to a caller whose turn it is not, acknowledged with a key.
void NotYourTurn(doorkit::Door& door);
// "Blue", "Red" or "Green" for players 1-3.
const char* ColourName(int player);

// Asks `player` for a piece and a target on `board`. The piece's empty targets
// are marked (4 one step, 5 two steps away) and shown through `redraw`, which
// draws the board again keeping the frame; a wrong target is refused and asked
// for again. Returns the move with its targets still marked, for the rules to
// make, and the target prompt still on the message line, for the redraw after
// the move to clear; none when the caller typed 0 or a piece that is not his or
// not a cell, with the board unmarked and the message line left for the
// caller's prompt. Given `afterMove`, a move's Enter begins a redraw there, left
// open for the caller to draw the move into: only the cells that change go out.
std::optional<game::Move> AskMove(doorkit::Door& door, const game::Rules& rules,
                                  game::BoardArray& board, int player,
                                  const std::function<void()>& redraw,
                                  std::optional<doorkit::Redraw>* afterMove = nullptr);

}  // namespace screens
