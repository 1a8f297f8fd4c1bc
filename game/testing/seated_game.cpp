/*
 * Starts from NewGame's record, made for three players only when a third name is given, and fills
 * in seats, turn and date.
 */
#include "game/testing/seated_game.h"

namespace game::testing {

GameRecord SeatedGame(std::string_view player1, std::string_view player2, std::string_view player3,
                      std::string_view date) {
  GameRecord r = NewGame(player1, player3.empty() ? 2 : 3);
  r.player2 = Field(player2, 20);
  if (!player3.empty()) r.player3 = Field(player3, 20);
  r.turnName = r.player1;
  r.playerCount = 0;
  r.status = Field(date, 10);
  return r;
}

}  // namespace game::testing
