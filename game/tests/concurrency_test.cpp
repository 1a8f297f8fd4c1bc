// Several real processes on one game file at once, the way the nodes of a BBS
// share quintara.dat.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "game/game_record.h"
#include "game/testing/real_files.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// A short retry pause: the programs wait 36 ticks, a test need not.
void ShortPause(int) { ::usleep(1000); }

// Gives a test its own directory and game file; children forked by RunProcesses inherit the path
// and so meet on the same file.
class ConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the template must be a writable array, not a
    // string literal.
    char tmpl[] = "/tmp/quintara_cc_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    path_ = dir_ + "/quintara.dat";
  }
  void TearDown() override { fs::remove_all(dir_); }

  GameFile Games() const { return GameFile(path_, testing::RealFiles(ShortPause)); }

  // Runs `work(i)` in `n` child processes at once; returns their exit codes, each
  // the child's own count of what it achieved (-1 for a crash).
  static std::vector<int> RunProcesses(int n, const std::function<int(int)>& work) {
    std::vector<pid_t> pids;
    // All children are forked before the first is waited for; waiting inside this loop would run
    // them one after another.
    for (int i = 0; i < n; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        // A child's memory is a copy, so its exit code is the one result the parent gets. Only 8
        // bits of it survive, and 255 means that the work threw. Leaving by _exit keeps the child
        // from flushing the parent's buffered output or running the rest of the tests.
        int result = 255;
        try {
          result = work(i);
        } catch (...) {
        }
        ::_exit(result);
      }
      pids.push_back(pid);
    }
    std::vector<int> results;
    for (pid_t pid : pids) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      results.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return results;
  }

  std::string dir_, path_;
};

int Sum(const std::vector<int>& v) {
  int s = 0;
  for (int x : v) s += x;
  return s;
}

TEST_F(ConcurrencyTest, CreationsGetDistinctNumbersAndKeepTheWaitingLimit) {
  struct Case {
    // With 14 waiting, 24 attempts compete for one place; with none waiting, 40 compete for 15.
    int waitingBefore, processes, triesEach;
  } cases[] = {{14, 8, 3}, {0, 8, 5}};
  for (const Case& c : cases) {
    fs::remove(path_);
    GameFile games = Games();
    // The waiting games, then two finished ones to be reused.
    for (int i = 0; i < c.waitingBefore; ++i) games.Create(NewGame("Waiting", 2));
    GameRecord over = NewGame("Old", 2);
    over.status = Field("OVER", 10);
    games.Create(over);
    // Written at Count() + 1 to append: a second Create would reuse the finished record just made.
    games.Write(games.Count() + 1, over);
    const int64_t before = games.Count();

    const std::vector<int> made = RunProcesses(c.processes, [&](int child) {
      GameFile mine = Games();
      int created = 0;
      for (int t = 0; t < c.triesEach; ++t) {
        const std::string name = "C" + std::to_string(child) + "-" + std::to_string(t);
        // The limit is tested inside CreateIf, against the records as they stand for this
        // creation. Counting first and calling Create afterwards would let two processes both see
        // 14 and both add a game.
        auto number = mine.CreateIf(NewGame(name, 2), [](const std::vector<GameRecord>& all) {
          return WaitingCount(all) < kMaxWaitingGames;
        });
        if (number) ++created;
      }
      return created;
    });

    const int expected = kMaxWaitingGames - c.waitingBefore;
    const auto all = games.ReadAll();
    std::set<std::string> creators;
    for (const GameRecord& r : all) {
      if (Trimmed(r.player1)[0] == 'C') creators.insert(Trimmed(r.player1));
    }
    EXPECT_EQ(Sum(made), expected);
    EXPECT_EQ(static_cast<int>(creators.size()), expected);  // none written over another
    EXPECT_EQ(WaitingCount(all), kMaxWaitingGames);
    // The first two creations reuse the finished records, the others append. From 16 records with
    // one creation the count stays 16; from 2 with fifteen it becomes 2 + 15 - 2 = 15.
    EXPECT_EQ(games.Count(), std::max<int64_t>(before, before + expected - 2));
    std::printf("[ figures  ] %d processes x %d creations with %d waiting: %d created\n",
                c.processes, c.triesEach, c.waitingBefore, Sum(made));
  }
}

TEST_F(ConcurrencyTest, EachSeatIsWonByExactlyOneJoiner) {
  constexpr int kGames = 6, kJoiners = 6;
  GameFile games = Games();
  for (int i = 0; i < kGames; ++i) games.Create(NewGame("Host", 3));

  const std::vector<int> seats = RunProcesses(kJoiners, [&](int child) {
    GameFile mine = Games();
    const std::string me = "Joiner" + std::to_string(child);
    int won = 0;
    for (int64_t n = 1; n <= kGames; ++n) {
      mine.Update(n, [&](GameRecord& r) {
        // SeatOf keeps a joiner from taking both seats of one game.
        if (!IsWaiting(r) || SeatOf(r, me) != 0) return false;
        std::string* open = Trimmed(r.player2) == "OPEN"   ? &r.player2
                            : Trimmed(r.player3) == "OPEN" ? &r.player3
                                                           : nullptr;
        if (!open) return false;
        *open = Field(me, 20);
        // Counted here because Update also returns true when the callback declines to write.
        ++won;
        // Seats fill in order, so player3 taken means the game is full: the second joiner also
        // starts it, within the same update.
        if (Trimmed(r.player3) != "OPEN") {
          r.status = Field("12-31-2026", 10);
          r.playerCount = 0;
          r.turnName = r.player1;
        }
        return true;
      });
    }
    return won;
  });

  EXPECT_EQ(Sum(seats), 2 * kGames);
  for (const GameRecord& r : games.ReadAll()) {
    EXPECT_EQ(Trimmed(r.player2).rfind("Joiner", 0), 0u) << r.player2;
    EXPECT_EQ(Trimmed(r.player3).rfind("Joiner", 0), 0u) << r.player3;
    // Two equal names would mean one joiner sat down twice.
    EXPECT_NE(r.player2, r.player3);
    EXPECT_EQ(r.turnName, r.player1);
    EXPECT_EQ(r.playerCount, 0);
  }
  std::printf("[ figures  ] %d joiners on %d games: %d seats taken of %d\n", kJoiners, kGames,
              Sum(seats), 2 * kGames);
}

TEST_F(ConcurrencyTest, UpdatesOfOneRecordAreNeverLost) {
  constexpr int kProcesses = 8, kUpdatesEach = 200;
  GameFile games = Games();
  games.Create(NewGame("Host", 2));
  games.Create(NewGame("Bystander", 2));

  const std::vector<int> done = RunProcesses(kProcesses, [&](int) {
    GameFile mine = Games();
    int applied = 0;
    for (int i = 0; i < kUpdatesEach; ++i) {
      // Update's bool adds 1 per record found. If two processes could both read 41 and both write
      // 42, one increment would vanish, and the final total would fall short of 8 x 200 = 1600.
      applied += mine.Update(1, [](GameRecord& r) {
        ++r.forfeits1;
        return true;
      });
    }
    // Here 0 means success, so a child that threw (255) or was killed (-1) fails the check as
    // well.
    return applied == kUpdatesEach ? 0 : 1;
  });

  for (int rc : done) EXPECT_EQ(rc, 0);
  const GameRecord r = *games.Read(1);
  const int lost = kProcesses * kUpdatesEach - r.forfeits1;
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(Trimmed(games.Read(2)->player1), "Bystander");
  EXPECT_EQ(games.Count(), 2);
  RecordProperty("updates", kProcesses * kUpdatesEach);
  RecordProperty("lost_updates", lost);
  std::printf("[ figures  ] %d processes x %d updates of one record: %d lost\n", kProcesses,
              kUpdatesEach, lost);
}

}  // namespace
}  // namespace game
