// The game most tests start from: every seat taken and the creator to move.
#pragma once

#include <string_view>

#include "game/game_record.h"

namespace game::testing {

// `player1`'s game against `player2` (and `player3`, when given: a three-player
// game), all seated, `player1` to move, the last move made on `date`.
GameRecord SeatedGame(std::string_view player1, std::string_view player2,
                      std::string_view player3 = {}, std::string_view date = "12-30-2026");

}  // namespace game::testing
