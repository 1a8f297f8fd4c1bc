// Real processes on the node message files and the score files at once, the way
// the nodes of a BBS meet in the program directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "doorkit/base/text_pieces.h"
#include "game/node_messages.h"
#include "game/scores.h"
#include "game/testing/real_files.h"
#include "game/testing/score_steps.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// The programs wait 36 ticks after a refused lock; a test need not.
void ShortPause(int) { ::usleep(500); }
const FileAccess kFiles = testing::RealFiles(ShortPause);

// Children are forked from the test and exchange nothing with it afterwards but the files under
// dir_, so what they did is judged from those files and their exit status.
class SocialConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/social_cc_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    dir_ += '/';
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts `work(i)` in `n` child processes; each exits 0 when it did all its work.
  static std::vector<pid_t> Start(int n, const std::function<void(int)>& work) {
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        // The child must end in _exit and not return: it would otherwise run the rest of the test
        // and remove the shared directory in TearDown. An EXPECT that fails in `work` stays in the
        // child's memory, so failure has to be reported by a throw.
        int rc = 0;
        try {
          work(i);
        } catch (...) {
          rc = 1;
        }
        ::_exit(rc);
      }
      pids.push_back(pid);
    }
    return pids;
  }

  static bool Reap(pid_t pid, bool wait) {
    int status = 0;
    // With WNOHANG a running child gives 0, which means not yet. A child that failed still counts
    // as reaped, so the caller's loop can end.
    if (::waitpid(pid, &status, wait ? 0 : WNOHANG) != pid) return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return true;
  }

  std::string dir_;
};

TEST_F(SocialConcurrencyTest, TakesAgainstAppendsLoseNothing) {
  constexpr int kSenders = 4, kEach = 250;
  const std::string path = NodeMessagePath(dir_, "1");
  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> senders = Start(kSenders, [&](int i) {
    for (int k = 0; k < kEach; ++k) {
      SendNodeMessage(path, BuildMessageLine("S" + std::to_string(i), std::to_string(k)), kFiles);
    }
  });

  // This node takes while the others send, then whatever is left.
  std::vector<std::string> taken;
  int running = kSenders, emptyTakes = 0;
  for (;;) {
    if (auto m = TakeNodeMessage(path, kFiles)) {
      taken.push_back(*m);
      continue;
    }
    // Tested before the reaping below, so the end needs one more empty take after the last sender
    // is gone. Stopping as soon as it was reaped could leave messages it sent after the previous
    // take.
    if (running == 0) break;
    ++emptyTakes;
    ::usleep(200);
    for (pid_t& pid : senders) {
      // 0 marks a sender already reaped; passed to waitpid it would stand for any child of the
      // process group.
      if (pid != 0 && Reap(pid, false)) {
        pid = 0;
        --running;
      }
    }
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  std::map<int, int> next;  // sender -> the message number expected next
  std::set<std::string> seen;
  int outOfOrder = 0;
  for (const std::string& m : taken) {
    EXPECT_TRUE(seen.insert(m).second) << "taken twice: " << m;
    int sender = -1, number = -1;
    ASSERT_EQ(std::sscanf(m.c_str(), "S%d: \x1b[0;30;42m %d ", &sender, &number), 2) << m;
    // Going on from the number just seen counts one gap once: 0, 1, 3, 4 gives one, not two.
    if (number != next[sender]) ++outOfOrder;
    next[sender] = number + 1;
  }
  // Counts different messages, so one taken twice cannot hide one that was lost.
  const int lost = kSenders * kEach - static_cast<int>(seen.size());
  std::printf(
      "[ figures  ] %d senders x %d messages against one taker: %zu taken, %d lost, "
      "%d out of order, %d empty takes, %.0f ms\n",
      kSenders, kEach, taken.size(), lost, outOfOrder, emptyTakes, ms);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(SocialConcurrencyTest, WinsAgainstHallOfFameResetsLoseNothing) {
  constexpr int kNodes = 4, kEach = 150, kThreshold = 7;
  const ScorePaths paths =
      MakeScorePaths(dir_, dir_ + "w.ans", dir_ + "w.asc", dir_ + "f.ans", dir_ + "f.asc");
  const auto start = std::chrono::steady_clock::now();
  // Start returns once all four children are forked, so they can overlap; the loop body then only
  // waits for them.
  for (pid_t pid : Start(kNodes, [&](int) {
         for (int k = 0; k < kEach; ++k) {
           // Adding the win that reaches the threshold and entering the hall of fame are two
           // calls, and the other nodes can add wins in between.
           if (testing::AddWin(paths, "Ann", kThreshold, kFiles)) {
             testing::EnterHallOfFame(paths, "Ann", "12-31-2026", kFiles);
           }
         }
       })) {
    Reap(pid, true);
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  const auto entries = static_cast<int>(ReadFame(paths.fameFile, RealFileCalls()).size());
  int open = 0;
  for (const ScoreRecord& r : ReadScores(paths.scoreFile, kFiles)) {
    EXPECT_EQ(doorkit::TrimRight(r.name), "Ann");
    open += r.wins;
  }
  const int counted = entries * kThreshold + open;
  std::printf(
      "[ figures  ] %d nodes x %d wins, threshold %d: %d hall-of-fame entries + %d "
      "open wins = %d counted, %d lost, %.0f ms\n",
      kNodes, kEach, kThreshold, entries, open, counted, kNodes * kEach - counted, ms);
  EXPECT_EQ(counted, kNodes * kEach);
  // Together the two checks let one outcome pass: 600 wins are 85 entries x 7 plus 5 open.
  EXPECT_LT(open, kThreshold);
}

}  // namespace
}  // namespace game
