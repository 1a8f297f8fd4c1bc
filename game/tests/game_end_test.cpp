// The end of a game killed (SIGKILL, in a child process) or failing (a full
// disk) at every step, then completed as the next door start completes it:
// every win counted exactly once, no period lost, no temporary file left.
#include "game/game_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/byte_codec.h"
#include "game/game_record.h"
#include "game/scores.h"
#include "game/testing/fake_file_calls.h"
#include "game/testing/real_files.h"

namespace game {
namespace {

namespace fs = std::filesystem;

constexpr int kFameWins = 3;
const FileAccess kFiles = testing::RealFiles();

class GameEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quintara_end_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    gameFile_ = dir_ + "/quintara.dat";
    paths_ =
        MakeScorePaths(dir_, dir_ + "/w.ans", dir_ + "/w.asc", dir_ + "/f.ans", dir_ + "/f.asc");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Ann's finishing move of game 1 against Bob; Ann has `annWins` wins before.
  void Prepare(int annWins) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    GameRecord open = NewGame("Ann", 2);
    open.player2 = Field("Bob", 20);
    open.turnName = open.player1;
    open.status = Field("12-30-2026", 10);
    GameFile(gameFile_, kFiles).Create(open);
    open_ = open;
    closed_ = open;
    closed_.lastMove = Field("GAME OVER. WINNER IS Ann", 50);
    closed_.status = Field(kStatusOver, 10);
    std::string scores;
    for (const ScoreRecord& r :
         {ScoreRecord{"Bob", 2}, ScoreRecord{"Ann", static_cast<int16_t>(annWins)}}) {
      const auto b = EncodeScore(r);
      scores.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    std::ofstream(paths_.scoreFile, std::ios::binary) << scores;
    const auto fame = EncodeFame({"Carl", "01-02-2026"});
    std::ofstream(paths_.fameFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(fame.data()), fame.size());
  }

  EndResult Finish(const EndStepHook& hook = {}) {
    const GameEnd end{1, closed_, "Ann", "12-31-2026", kFameWins};
    return FinishGameRecord(
        gameFile_, paths_, end, [this](const GameRecord& r) { return Encode(r) == Encode(open_); },
        Screens(), {calls_, {}}, hook);
  }
  bool CompletePending(const EndStepHook& hook = {}) {
    return CompletePendingGameEnd(gameFile_, paths_, Screens(), kFiles, hook);
  }
  // Runs `run` in a child that kills itself before its n-th file call; false
  // when it got through without being killed.
  bool KilledAtCall(int n, const std::function<void(testing::FakeFileCalls&)>& run) {
    const pid_t pid = fork();
    if (pid == 0) {
      testing::FakeFileCalls calls;
      calls.killAtCall = n;
      try {
        run(calls);
      } catch (...) {
      }
      _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  bool GameClosed() { return Encode(*GameFile(gameFile_, kFiles).Read(1)) == Encode(closed_); }
  // The bulletins as the programs write them: one file a set, for the checks.
  WriteEndScreens Screens() {
    return [this](const EndedScores& e) {
      const std::string one = e.periodEnded ? paths_.twoAns : paths_.oneAns;
      fs::remove(e.periodEnded ? paths_.oneAns : paths_.twoAns);
      std::string text;
      for (const ScoreRecord& r : e.scores) {
        text += Unpadded(r.name) + "=" + std::to_string(r.wins) + ";";
      }
      for (const FameRecord& r : e.fame) text += Unpadded(r.name) + "@" + r.date + ";";
      ReplaceFileAtomically(one, text, RealFileCalls());
    };
  }

  EndResult FinishWith(FileCalls& calls) {
    const GameEnd end{1, closed_, "Ann", "12-31-2026", kFameWins};
    return FinishGameRecord(gameFile_, paths_, end,
                            [this](const GameRecord& r) { return Encode(r) == Encode(open_); },
                            Screens(), {calls, {}});
  }

  // Runs `run` in a child killed with SIGKILL when the hook reaches `at`.
  void KilledAt(EndStep at, const std::function<void(const EndStepHook&)>& run) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        run([at](EndStep step) {
          if (step == at) raise(SIGKILL);
        });
      } catch (...) {
      }
      _exit(0);  // the step was never reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }

  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The files as one finished end leaves them (`counted`), or as none did.
  void ExpectEnded(bool counted, bool periodEnds, const std::string& where) {
    SCOPED_TRACE(where);
    const GameRecord game = *GameFile(gameFile_, kFiles).Read(1);
    EXPECT_EQ(Encode(game), Encode(counted ? closed_ : open_));
    EXPECT_FALSE(fs::exists(GameEndJournalPath(gameFile_)));
    for (const auto& e : fs::directory_iterator(dir_)) {
      EXPECT_FALSE(IsTemporaryName(e.path().filename().string())) << e.path();
    }
    const std::vector<FameRecord> fame = ReadFame(paths_.fameFile, RealFileCalls());
    if (counted && periodEnds) {
      EXPECT_FALSE(fs::exists(paths_.scoreFile));
      ASSERT_EQ(fame.size(), 2u);
      EXPECT_EQ(Unpadded(fame[1].name), "Ann");
      EXPECT_EQ(fame[1].date, "12-31-2026");
      EXPECT_EQ(Read(paths_.twoAns), "Carl@01-02-2026;Ann@12-31-2026;");
      EXPECT_FALSE(fs::exists(paths_.oneAns));
      return;
    }
    EXPECT_EQ(fame.size(), 1u);
    const std::vector<ScoreRecord> scores = ReadScores(paths_.scoreFile, kFiles);
    const int before = periodEnds ? kFameWins - 1 : 1;
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(Unpadded(scores[1].name), "Ann");
    EXPECT_EQ(scores[1].wins, before + (counted ? 1 : 0));
    EXPECT_EQ(scores[0].wins, 2);  // Bob's, untouched
    if (counted) {
      EXPECT_EQ(Read(paths_.oneAns), "Bob=2;Ann=" + std::to_string(before + 1) + ";");
    }
  }

  std::string dir_, gameFile_;
  ScorePaths paths_;
  GameRecord open_, closed_;
  testing::FakeFileCalls calls_;  // a full disk where a test says
};

constexpr EndStep kSteps[] = {
    EndStep::kBegun,       EndStep::kJournalWritten, EndStep::kGameClosed, EndStep::kScoresWritten,
    EndStep::kFameWritten, EndStep::kScreensWritten, EndStep::kDone};

TEST_F(GameEndTest, AnEndFinishedAtOnceCountsTheWinOrEndsThePeriod) {
  for (bool periodEnds : {false, true}) {
    Prepare(periodEnds ? kFameWins - 1 : 1);
    EXPECT_EQ(Finish(), periodEnds ? EndResult::kPeriodEnded : EndResult::kFinished);
    ExpectEnded(true, periodEnds, periodEnds ? "period" : "win");
    EXPECT_FALSE(CompletePending());
    ExpectEnded(true, periodEnds, "nothing more at the next start");
  }
}

TEST_F(GameEndTest, KilledAtAnyStepThenStartedAgainEveryWinCountsOnce) {
  for (bool periodEnds : {false, true}) {
    for (EndStep at : kSteps) {
      const std::string where = std::string(periodEnds ? "period" : "win") +
                                ", killed after step " + std::to_string(static_cast<int>(at));
      Prepare(periodEnds ? kFameWins - 1 : 1);
      KilledAt(at, [this](const EndStepHook& hook) { Finish(hook); });
      // A temporary file a killed replacement left, just now.
      std::ofstream(paths_.fameFile + ".qtmp.k1ll3d") << "half";
      CompletePending();
      // Killed before the game was closed, the game goes on as before the move.
      ExpectEnded(at != EndStep::kBegun && at != EndStep::kJournalWritten, periodEnds, where);
    }
  }
}

TEST_F(GameEndTest, AStartKilledWhileCompletingIsCompletedByTheNext) {
  for (bool periodEnds : {false, true}) {
    for (EndStep first : {EndStep::kGameClosed, EndStep::kScoresWritten, EndStep::kFameWritten}) {
      for (EndStep second : kSteps) {
        const std::string where = std::string(periodEnds ? "period" : "win") + ", " +
                                  std::to_string(static_cast<int>(first)) + " then " +
                                  std::to_string(static_cast<int>(second));
        Prepare(periodEnds ? kFameWins - 1 : 1);
        KilledAt(first, [this](const EndStepHook& hook) { Finish(hook); });
        KilledAt(second, [this](const EndStepHook& hook) { CompletePending(hook); });
        CompletePending();
        ExpectEnded(true, periodEnds, where);
      }
    }
  }
}

// Every file call of the end in turn is the moment of a kill: the score file
// rewritten in place could be left empty there, and every win of the period
// read as already counted.
TEST_F(GameEndTest, KilledBeforeAnyFileCallThenStartedAgainEveryWinCountsOnce) {
  for (bool periodEnds : {false, true}) {
    int n = 1;
    for (;; ++n) {
      const std::string where =
          std::string(periodEnds ? "period" : "win") + ", killed at call " + std::to_string(n);
      Prepare(periodEnds ? kFameWins - 1 : 1);
      if (!KilledAtCall(n, [this](FileCalls& calls) { FinishWith(calls); })) break;
      CompletePending();
      ExpectEnded(GameClosed(), periodEnds, where);
    }
    EXPECT_GT(n, 20) << "the end made fewer file calls than expected";
  }
}

TEST_F(GameEndTest, ACompletionKilledBeforeAnyFileCallIsCompletedByTheNext) {
  for (bool periodEnds : {false, true}) {
    for (int n = 1;; ++n) {
      Prepare(periodEnds ? kFameWins - 1 : 1);
      KilledAt(EndStep::kGameClosed, [this](const EndStepHook& hook) { Finish(hook); });
      const bool killed = KilledAtCall(n, [this](FileCalls& calls) {
        CompletePendingGameEnd(gameFile_, paths_, Screens(), {calls, {}});
      });
      CompletePending();
      ExpectEnded(true, periodEnds,
                  std::string(periodEnds ? "period" : "win") + ", completion killed at call " +
                      std::to_string(n));
      if (!killed) break;
    }
  }
}

// An older door rewrote quintara.sco in place and could be killed between the
// truncation and the write: such a file is the end's, to be written again.
TEST_F(GameEndTest, AScoreFileLeftEmptyOrCutByAnInPlaceWriteIsWrittenAgain) {
  for (size_t keep : {size_t{0}, size_t{11}, size_t{30}}) {
    Prepare(1);
    const std::string before = Read(paths_.scoreFile);
    KilledAt(EndStep::kGameClosed, [this](const EndStepHook& hook) { Finish(hook); });
    bool reached = false;
    const std::string after = ScoresAfterWin(before, "Ann", kFameWins, reached);
    std::ofstream(paths_.scoreFile, std::ios::binary | std::ios::trunc) << after.substr(0, keep);
    CompletePending();
    ExpectEnded(true, false, "kept " + std::to_string(keep) + " bytes");
  }
}

// A full disk at each write: the end fails before the game is closed (nothing
// counts), or after it (the win waits, and the next start counts it).
TEST_F(GameEndTest, AFullDiskAtAnyWriteLosesNoWin) {
  for (bool periodEnds : {false, true}) {
    for (EndStep at : kSteps) {
      const std::string where = std::string(periodEnds ? "period" : "win") +
                                ", the write after step " + std::to_string(static_cast<int>(at));
      Prepare(periodEnds ? kFameWins - 1 : 1);
      bool threw = false;
      try {
        Finish([this, at](EndStep step) {
          if (step == at) calls_.failWrites = 1;
        });
      } catch (const FileError&) {
        threw = true;
      }
      calls_.failWrites = 0;
      // Only the screens' own failures are not the end's (they are reported apart).
      if (at == EndStep::kBegun || at == EndStep::kJournalWritten) {
        EXPECT_TRUE(threw) << where;
        ExpectEnded(false, periodEnds, where + ": not closed");
      }
      CompletePending();
      ExpectEnded(at != EndStep::kBegun && at != EndStep::kJournalWritten, periodEnds, where);
    }
  }
}

TEST_F(GameEndTest, AGameWhoseEndWaitsKeepsItsRecordAndAnotherNodesEndCompletesItFirst) {
  Prepare(1);
  KilledAt(EndStep::kGameClosed, [this](const EndStepHook& hook) { Finish(hook); });
  ASSERT_EQ(PendingGameEndNumber(gameFile_, RealFileCalls()), 1);
  // A new game does not take the closed record while its win is uncounted.
  EXPECT_EQ(GameFile(gameFile_, kFiles).Create(NewGame("Dan", 2)), 2);
  // Another game's end on another node counts the waiting win first.
  GameRecord other = NewGame("Bob", 2);
  other.player2 = Field("Eve", 20);
  other.status = Field("12-30-2026", 10);
  GameFile(gameFile_, kFiles).Write(2, other);
  GameRecord otherClosed = other;
  otherClosed.status = Field(kStatusOver, 10);
  const GameEnd end{2, otherClosed, "Bob", "12-31-2026", kFameWins};
  EXPECT_EQ(FinishGameRecord(
                gameFile_, paths_, end,
                [&](const GameRecord& r) { return Encode(r) == Encode(other); }, Screens(), kFiles),
            EndResult::kPeriodEnded);  // Bob's third win
  const std::vector<FameRecord> fame = ReadFame(paths_.fameFile, RealFileCalls());
  ASSERT_EQ(fame.size(), 2u);
  EXPECT_EQ(Unpadded(fame[1].name), "Bob");
  // Ann's win was counted in the period that Bob's ended.
  EXPECT_FALSE(fs::exists(GameEndJournalPath(gameFile_)));
  EXPECT_EQ(Encode(*GameFile(gameFile_, kFiles).Read(1)), Encode(closed_));
}

}  // namespace
}  // namespace game
