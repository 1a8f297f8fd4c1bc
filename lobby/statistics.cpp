/*
 * Turns the game records into the caller's counts and lists without touching files or keeping
 * state; a record's place in the vector is its game number, so pass them all, in file order.
 */
#include "lobby/statistics.h"

#include "doorkit/base/text_pieces.h"
#include "doorkit/door.h"

namespace lobby {

namespace {

void AddToList(std::string& list, size_t index) {
  list += "  ";
  // Game numbers count from 1: index 2 is listed as 3.
  list += doorkit::NumText(static_cast<int32_t>(index + 1));
}

bool IsCallersTurn(const game::GameRecord& r, std::string_view callerName) {
  // A waiting game's blank turnName belongs to nobody.
  return !callerName.empty() && !game::IsOver(r) && r.turnName == callerName;
}

}  // namespace

Statistics ComputeStatistics(const std::vector<game::GameRecord>& records,
                             std::string_view callerName, int gamesAllowed) {
  Statistics s;
  for (size_t i = 0; i < records.size(); ++i) {
    const game::GameRecord& r = records[i];
    if (!game::IsOver(r) && game::SeatOf(r, callerName) != 0) {
      ++s.playing;
      AddToList(s.playingList, i);
    }
    // Independent of the test above: a waiting game that seats the caller lands in both lists.
    if (game::IsWaiting(r)) {
      ++s.waitingCount;
      AddToList(s.waitingList, i);
    }
    if (IsCallersTurn(r, callerName)) AddToList(s.yourTurnList, i);
  }
  // Not clamped: 10 allowed and 12 playing gives -2.
  s.free = gamesAllowed - s.playing;
  return s;
}

std::string YourTurnList(const std::vector<game::GameRecord>& records,
                         std::string_view callerName) {
  std::string list;
  for (size_t i = 0; i < records.size(); ++i) {
    if (IsCallersTurn(records[i], callerName)) AddToList(list, i);
  }
  return list;
}

}  // namespace lobby
