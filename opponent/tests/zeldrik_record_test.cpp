#include "opponent/zeldrik_record.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <vector>

#include "doorkit/testing/fakes.h"
#include "doorkit/testing/temp_dir.h"
#include "game/game_record.h"
#include "game/shared_file.h"
#include "game/testing/fake_file_calls.h"
#include "game/testing/real_files.h"

namespace opponent {
namespace {

using doorkit::testing::Slurp;
using doorkit::testing::Spit;

void ShortPause(int) { ::usleep(1000); }
const game::FileAccess kFiles = game::testing::RealFiles(ShortPause);

// One record of pcwin.sco as it lies in the file.
std::string Rec(std::string_view first, std::string_view second) {
  return game::Field(first, 20) + game::Field(second, 10);
}

std::string Golden(const std::string& name) {
  return Slurp(std::string(QUINTARA_SOURCE_DIR) + "/opponent/tests/golden/" + name);
}

class ZeldrikRecordTest : public ::testing::Test {
 protected:
  ZeldrikRecordTest() : paths_(MakeZeldrikRecordPaths(dir_.path)) {
    clock_.Set({2026, 12, 31, 15 * 3600 * 1000LL});
  }

  // The end of a game as EndZeldrikGame makes it: the record, then its screen.
  void Finish(int zeldrik, int caller, std::string_view name) {
    UpdateZeldrikRecord(paths_, zeldrik, caller, name, clock_, kFiles);
    WriteRecordScreen(paths_, kFiles);
  }
  std::string Record() const { return Slurp(paths_.recordFile); }
  std::string Screen() const { return Slurp(paths_.screenFile); }

  doorkit::testing::TempDir dir_;
  ZeldrikRecordPaths paths_;
  doorkit::testing::FakeClock clock_;
};

TEST_F(ZeldrikRecordTest, FirstGameCreatesTheRecord) {
  struct Case {
    const char* name;
    int zeldrik, caller;
    std::string record;
    const char* screen;
  } cases[] = {
      {"won by Zeldrik", 40, 18, Rec(" 1", " 0"), "first_zeldrik_win.ans"},
      // The caller who starts the record is not listed.
      {"won by the caller", 18, 40, Rec(" 0", " 1"), "first_caller_win.ans"},
      {"tie", 29, 29, Rec(" 0", " 0"), "first_tie.ans"},
  };
  for (const Case& c : cases) {
    doorkit::testing::TempDir dir;
    const ZeldrikRecordPaths paths = MakeZeldrikRecordPaths(dir.path);
    WriteRecordScreen(paths, kFiles);  // no record yet: no screen either
    EXPECT_TRUE(Slurp(paths.screenFile).empty()) << c.name;
    UpdateZeldrikRecord(paths, c.zeldrik, c.caller, "Ann", clock_, kFiles);
    WriteRecordScreen(paths, kFiles);
    EXPECT_EQ(Slurp(paths.recordFile), c.record) << c.name;
    EXPECT_EQ(Slurp(paths.screenFile), Golden(c.screen)) << c.name;
  }
}

TEST_F(ZeldrikRecordTest, WinsLossesAndTies) {
  const std::string existing =
      Rec(" 7", " 3") + Rec("Carol", "03-04-2026") + Rec("Dave Smith", "02-01-2026");
  Spit(paths_.recordFile, existing);
  Finish(29, 29, "Ann");
  EXPECT_EQ(Record(), existing);
  EXPECT_EQ(Screen(), Golden("tie_existing.ans"));

  Finish(30, 28, "Ann");  // only the wins change
  EXPECT_EQ(Record(), Rec(" 8", " 3") + existing.substr(30));

  clock_.Set({2027, 1, 2, 0});
  Finish(20, 38, "Ann");  // the newest winner on top
  EXPECT_EQ(Record(), Rec(" 8", " 4") + Rec("Ann", "01-02-2027") + existing.substr(30));
}

TEST_F(ZeldrikRecordTest, ElevenRecordsAtMostAndNamesCut) {
  std::string winners;  // Player 9 (newest) down to Player 1
  for (int k = 9; k >= 1; --k) {
    const std::string d = "0" + std::to_string(k);
    winners += Rec("Player " + std::to_string(k), d + "-" + d + "-2026");
  }
  Spit(paths_.recordFile, Rec(" 5", " 9") + winners);

  Finish(10, 48, "Player 10");  // the tenth winner fills the list
  EXPECT_EQ(Record(), Rec(" 5", " 10") + Rec("Player 10", "12-31-2026") + winners);

  Finish(10, 48, "Bartholomew Fitzgerald-Smythe");  // Player 1 drops off
  EXPECT_EQ(Record(), Rec(" 5", " 11") + Rec("Bartholomew Fitzgera", "12-31-2026") +
                          Rec("Player 10", "12-31-2026") + winners.substr(0, 8 * 30));
  EXPECT_EQ(Screen(), Golden("full_list.ans"));
}

TEST_F(ZeldrikRecordTest, CountFieldsAreReadAsNumbers) {
  struct Case {
    const char* field;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"          ", 0},
      {" 12", 12},
      {"12abc", 12},
      {"abc", 0},
      {"-3", -3},
      {" +4", 4},
      {" 2147483647", INT32_MAX},
      {"99999999999999", INT32_MAX},
      {"-99999999999999", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(CountValue(c.field), c.value) << c.field;

  // A damaged count starts again from 0; a full field stops growing instead of
  // being cut into a wrong number.
  Spit(paths_.recordFile, Rec("x1", " 999999999"));
  Finish(40, 18, "Ann");
  Finish(18, 40, "Bob");
  EXPECT_EQ(Record(), Rec(" 1", " 999999999") + Rec("Bob", "12-31-2026"));
}

TEST_F(ZeldrikRecordTest, ScreenShowsNoControlBytesFromTheFile) {
  const std::string screen = RecordScreen({{" 1\x1b[2J", " 0"}, {"Eve\x1b[5m\x07", "01-01-2026"}});
  EXPECT_NE(screen.find("WINS   :  \x1b[37m 1 [2J\r\n"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[36mEve [5m" + std::string(13, ' ') + "\r\n"), std::string::npos);
  EXPECT_EQ(screen.find('\x07'), std::string::npos);
}

// A PCQUIN killed before any file call of its update leaves the record as it
// was or as the game made it, whatever the list's length: a list rewritten in
// place, one record a write, could lose an earlier winner or count a win it
// does not list.
TEST_F(ZeldrikRecordTest, KilledBeforeAnyFileCallTheRecordIsOldOrNew) {
  std::string full = Rec(" 7", " 12");
  for (int k = 0; k < 10; ++k)
    full += Rec("Winner " + std::to_string(k), "01-0" + std::to_string(k) + "-2026");
  struct Case {
    const char* name;
    std::string before;
    int zeldrik, caller;
  } cases[] = {
      {"the caller wins, four listed", full.substr(0, 5 * 30), 18, 40},
      {"the caller wins, ten listed", full, 18, 40},
      {"Zeldrik wins", full.substr(0, 3 * 30), 40, 18},
      {"the first game", "", 18, 40},
  };
  for (const Case& c : cases) {
    const std::string after = RecordAfterGame(c.before, c.zeldrik, c.caller, "Eve", "12-31-2026");
    ASSERT_NE(after, c.before) << c.name;
    int n = 1;
    for (;; ++n) {
      ::unlink(paths_.recordFile.c_str());
      if (!c.before.empty()) Spit(paths_.recordFile, c.before);
      const pid_t pid = ::fork();
      if (pid == 0) {
        game::testing::FakeFileCalls calls;
        calls.killAtCall = n;
        try {
          UpdateZeldrikRecord(paths_, c.zeldrik, c.caller, "Eve", clock_, {calls, ShortPause});
        } catch (...) {
        }
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      const bool killed = WIFSIGNALED(status);
      const std::string now = std::filesystem::exists(paths_.recordFile) ? Record() : "";
      if (!killed) {
        EXPECT_EQ(now, after) << c.name;
        break;
      }
      EXPECT_TRUE(now == c.before || now == after) << c.name << ", killed at call " << n;
      // The next game's update finds no half-written file of a killed one.
      UpdateZeldrikRecord(paths_, 29, 29, "Tie", clock_, kFiles);
      for (const auto& e : std::filesystem::directory_iterator(dir_.path)) {
        EXPECT_FALSE(game::IsTemporaryName(e.path().filename().string())) << c.name << " " << n;
      }
    }
    EXPECT_GT(n, 5) << c.name;
  }
}

// Nodes finishing games at the same moment: every result is kept, and the
// screen shows the file as the last of them left it.
TEST_F(ZeldrikRecordTest, ConcurrentNodesLoseNoResult) {
  constexpr int kNodes = 4, kGames = 20;
  Finish(30, 28, "Ann");  // the record exists: no node's game creates it
  std::vector<pid_t> pids;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int code = 0;
      try {
        doorkit::testing::FakeClock clock;
        for (int g = 0; g < kGames; ++g) {
          const bool zeldrikWins = node % 2 == 0;
          UpdateZeldrikRecord(paths_, zeldrikWins ? 40 : 18, zeldrikWins ? 18 : 40,
                              "Node " + std::to_string(node), clock, kFiles);
          WriteRecordScreen(paths_, kFiles);
        }
      } catch (...) {
        code = 1;
      }
      ::_exit(code);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string record = Record();
  ASSERT_EQ(record.size(), 11u * 30);
  EXPECT_EQ(record.substr(0, 30), Rec(" 41", " 40"));
  std::vector<ZeldrikRecord> records;
  for (size_t at = 0; at < record.size(); at += 30) {
    records.push_back({record.substr(at, 20), record.substr(at + 20, 10)});
  }
  EXPECT_EQ(Screen(), RecordScreen(records));
}

}  // namespace
}  // namespace opponent
