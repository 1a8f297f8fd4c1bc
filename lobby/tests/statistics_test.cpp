/*
 * Checks the figures and game lists a caller is shown, computed from records built in memory, so
 * no game file is needed. The lists name games by their 1-based place in the vector, which makes
 * the order of the records part of each expected value.
 */
#include "lobby/statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace lobby {
namespace {

using game::GameRecord;

GameRecord Game(const char* p1, const char* p2, const char* p3, const char* turn,
                const char* status) {
  GameRecord r;
  r.player1 = p1;
  r.player2 = p2;
  r.player3 = p3;
  r.turnName = turn;
  r.status = status;
  r.lastMove = "NONE";
  return r;
}

TEST(Statistics, ListsAndCountsFollowTheRecordsInOrder) {
  const std::vector<GameRecord> records = {
      Game("Ann", "OPEN", "NONE", "", "WAITING"),       // 1: Ann's, waiting
      Game("Bob", "Ann", "NONE", "Ann", "12-30-2026"),  // 2: Ann's turn
      Game("Ann", "Bob", "NONE", "Ann", "OVER"),        // 3: over, not counted
      Game("Bob", "Cid", "OPEN", "", "WAITING"),        // 4: waiting, not Ann's
      Game("Cid", "Bob", "Ann", "Bob", "12-30-2026"),   // 5: Ann's, not her turn
      Game("ann", "Bob", "NONE", "ann", "12-30-2026"),  // 6: case counts
  };
  const Statistics s = ComputeStatistics(records, "Ann", 10);
  EXPECT_EQ(s.playing, 3);
  // 10 allowed less games 1, 2 and 5. A waiting game takes up a place, while the finished game 3
  // gives its place back.
  EXPECT_EQ(s.free, 7);
  EXPECT_EQ(s.playingList, "  1  2  5");
  EXPECT_EQ(s.waitingCount, 2);
  EXPECT_EQ(s.waitingList, "  1  4");
  EXPECT_EQ(s.yourTurnList, "  2");
  EXPECT_EQ(YourTurnList(records, "Ann"), s.yourTurnList);
}

TEST(Statistics, NoGameFileAndMoreGamesThanAllowed) {
  const Statistics none = ComputeStatistics({}, "Ann", 15);
  EXPECT_EQ(none.playing, 0);
  EXPECT_EQ(none.free, 15);
  EXPECT_EQ(none.playingList, "");
  EXPECT_EQ(none.waitingList, "");

  // The sysop lowered the limit below what the caller already plays.
  std::vector<GameRecord> three(3, Game("Ann", "Bob", "NONE", "Bob", "12-30-2026"));
  EXPECT_EQ(ComputeStatistics(three, "Ann", 2).free, -1);
}

TEST(Statistics, ACallerWithoutANameHasNoTurnInWaitingGames) {
  const std::vector<GameRecord> records = {Game("Ann", "OPEN", "NONE", "", "WAITING")};
  // The waiting game's turn name is empty too, so a bare comparison with the empty caller name
  // would match and list game 1.
  EXPECT_EQ(YourTurnList(records, ""), "");
}

}  // namespace
}  // namespace lobby
