// The main menu's statistics: one pass over the game records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_record.h"

namespace lobby {

struct Statistics {
  int playing = 0;          // games not over with the caller in a seat
  int free = 0;             // games allowed minus games playing; may be <= 0
  int waitingCount = 0;     // games whose status reads "WAITING"
  std::string playingList;  // "  3  7"
  std::string waitingList;
  std::string yourTurnList;  // games not over whose turnName is the caller
};

// `callerName` in its stored form (game::StoredName).
Statistics ComputeStatistics(const std::vector<game::GameRecord>& records,
                             std::string_view callerName, int gamesAllowed);
std::string YourTurnList(const std::vector<game::GameRecord>& records, std::string_view callerName);

}  // namespace lobby
