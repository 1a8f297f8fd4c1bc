/*
 * Checks how wins lead to the hall of fame. AddWin counts wins by name in the score file until one
 * name reaches the threshold; it then returns true and the score file is gone, which ends the
 * period. EnterHallOfFame follows for that winner, deletes the old screens and appends a dated
 * entry, and wins from other nodes may arrive between the two calls. Record layouts and paths are
 * checked first without files; the other tests use real files in a temporary directory.
 */
#include "game/scores.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "doorkit/base/text_pieces.h"
#include "doorkit/testing/temp_dir.h"
#include "game/testing/real_files.h"
#include "game/testing/score_steps.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using doorkit::testing::Slurp;
using doorkit::testing::Spit;
using doorkit::testing::TempDir;
using namespace std::string_literals;

const FileAccess kFiles = testing::RealFiles();

// MakeScorePaths takes the four bulletin paths as given, so each is put in the test's directory
// here; a bare name would land in the working directory.
ScorePaths PathsIn(const std::string& dir) {
  return MakeScorePaths(dir, dir + "WINS.ANS", dir + "WINS.ASC", dir + "FAME.ANS",
                        dir + "FAME.ASC");
}

TEST(ScoreRecordTest, GoldenBytes) {
  // A score record is 22 bytes: the name filled with blanks to 20, then the wins as 16 bits, low
  // byte first. 258 is 0x0102, stored as 02 01.
  auto s = EncodeScore({"Bob", 258});
  EXPECT_EQ(std::string(s.begin(), s.end()), "Bob" + std::string(17, ' ') + "\x02\x01");
  // A 22-character name is cut to 20 so it cannot run into the count, and -1 must come back
  // signed, not as 65535.
  s = EncodeScore({std::string(22, 'x'), -1});
  EXPECT_EQ(std::string(s.begin(), s.end()), std::string(20, 'x') + "\xff\xff");
  ScoreRecord back = DecodeScore(s);
  EXPECT_EQ(back.name, std::string(20, 'x'));
  EXPECT_EQ(back.wins, -1);

  // A fame record is 30 bytes, 20 for the name and 10 for the date; longer values are cut to fit.
  auto f = EncodeFame({"Ann", "03-04-2026"});
  EXPECT_EQ(std::string(f.begin(), f.end()), "Ann" + std::string(17, ' ') + "03-04-2026");
  FameRecord fb = DecodeFame(EncodeFame({std::string(21, 'n'), "12-31-2026+"}));
  EXPECT_EQ(fb.name, std::string(20, 'n'));
  EXPECT_EQ(fb.date, "12-31-2026");
}

TEST(ScorePathsTest, ProgramDirFilesAndBulletinsAsWritten) {
  ScorePaths p = MakeScorePaths("/door/", "/bbs/BULL/W.ANS", "w.asc", "F.ANS", "f.asc");
  EXPECT_EQ(p.scoreFile, "/door/quintara.sco");
  EXPECT_EQ(p.fameFile, "/door/hofsco.dat");
  EXPECT_EQ(p.oneAns, "/door/1.ans");
  EXPECT_EQ(p.twoAns, "/door/2.ans");
  EXPECT_EQ(p.winsAnsi, "/bbs/BULL/W.ANS");
  EXPECT_EQ(p.winsAscii, "w.asc");
  EXPECT_EQ(p.fameAnsi, "F.ANS");
  EXPECT_EQ(p.fameAscii, "f.asc");
}

TEST(AddWinTest, Table) {
  using Wins = std::vector<std::pair<std::string, int16_t>>;
  struct Step {
    const char* winner;
    bool reached;
  };
  struct Case {
    const char* what;
    int threshold;
    std::vector<Step> steps;
    std::optional<Wins> after;  // nullopt: no score file
  };
  // A new record starts at 1 and never reaches the threshold; only raising an existing one can.
  // Thresholds 0 and 1 therefore act like 2: Carl's first win stores 1 and his second ends the
  // period. With 3, Dee's third win ends it, and Eve's earlier win goes with the file, so her next
  // one counts as 1.
  const Case cases[] = {
      {"no file: the first win creates it", 3, {{"Alice", false}}, Wins{{"Alice", 1}}},
      {"case counts: a new record",
       3,
       {{"Alice", false}, {"alice", false}, {"Alice", false}},
       Wins{{"Alice", 2}, {"alice", 1}}},
      {"trailing blanks of the winner are not part of the name",
       3,
       {{"Bob  ", false}, {"Bob", false}},
       Wins{{"Bob", 2}}},
      {"a long name matches its stored form",
       5,
       {{"Bartholomew Quincy Jr.", false}, {"Bartholomew Quincy Jr.", false}},
       Wins{{"Bartholomew Quincy J", 2}}},
      {"threshold 1: the first win does not reach it, the second does",
       1,
       {{"Carl", false}, {"Carl", true}},
       std::nullopt},
      {"threshold 0 is the same", 0, {{"Carl", false}, {"Carl", true}}, std::nullopt},
      {"reaching it ends the period; the next win starts at 1",
       3,
       {{"Dee", false}, {"Eve", false}, {"Dee", false}, {"Dee", true}, {"Eve", false}},
       Wins{{"Eve", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ScorePaths p = PathsIn(dir.path);
    for (const Step& s : c.steps)
      EXPECT_EQ(testing::AddWin(p, s.winner, c.threshold, kFiles), s.reached);
    if (!c.after) {
      // ReadScores also returns nothing for a missing file, so the deletion has to be checked on
      // the file itself.
      EXPECT_FALSE(fs::exists(p.scoreFile));
      continue;
    }
    Wins got;
    for (const ScoreRecord& r : ReadScores(p.scoreFile, kFiles)) {
      got.emplace_back(doorkit::TrimRight(r.name), r.wins);
    }
    EXPECT_EQ(got, *c.after);
  }
}

TEST(AddWinTest, ThePartialRecordOfAForeignFileIsNotTrusted) {
  TempDir dir;
  ScorePaths p = PathsIn(dir.path);
  auto rec = EncodeScore({"Ann", 4});
  Spit(p.scoreFile, std::string(rec.begin(), rec.end()) + std::string(15, 'A'));
  EXPECT_FALSE(testing::AddWin(p, "Ann", 9, kFiles));
  auto scores = ReadScores(p.scoreFile, kFiles);
  // The 15 extra bytes are less than one 22-byte record. Whether they are read as a second record
  // is left open; Ann's whole record must be found and go from 4 to 5.
  ASSERT_GE(scores.size(), 1u);
  EXPECT_EQ(scores[0].wins, 5);
  EXPECT_TRUE(ReadScores(dir.path + "missing.sco", kFiles).empty());
  EXPECT_FALSE(fs::exists(dir.path + "missing.sco"));
}

TEST(HallOfFameTest, DeletesThePeriodsScreensAndAppendsTheEntry) {
  TempDir dir;
  ScorePaths p = PathsIn(dir.path);
  // All six screens exist beforehand, so finding none of them later proves they were deleted.
  for (const std::string* f :
       {&p.winsAnsi, &p.winsAscii, &p.oneAns, &p.fameAnsi, &p.fameAscii, &p.twoAns}) {
    Spit(*f, "old");
  }
  ASSERT_FALSE(testing::AddWin(p, "Ann", 2, kFiles));
  ASSERT_TRUE(testing::AddWin(p, "Ann", 2, kFiles));
  // Another node's win arrives between the reset and the entry: it belongs to
  // the new period and must survive.
  ASSERT_FALSE(testing::AddWin(p, "Bob", 2, kFiles));
  testing::EnterHallOfFame(p, "Ann", "03-04-2026", kFiles);

  for (const std::string* f :
       {&p.winsAnsi, &p.winsAscii, &p.oneAns, &p.fameAnsi, &p.fameAscii, &p.twoAns}) {
    EXPECT_FALSE(fs::exists(*f)) << *f;
  }
  // Only Bob's win is left: Ann's went when her second win reached the threshold, and the entry
  // must not remove the score file again.
  ASSERT_EQ(ReadScores(p.scoreFile, kFiles).size(), 1u);
  EXPECT_EQ(Slurp(p.fameFile), "Ann" + std::string(17, ' ') + "03-04-2026");

  testing::EnterHallOfFame(p, "Bob", "03-05-2026", kFiles);
  auto fame = ReadFame(p.fameFile, RealFileCalls());
  ASSERT_EQ(fame.size(), 2u);
  EXPECT_EQ(doorkit::TrimRight(fame[1].name), "Bob");
  EXPECT_EQ(fame[1].date, "03-05-2026");
}

TEST(HallOfFameTest, EntryGoesAfterTheRoundedCount) {
  TempDir dir;
  ScorePaths p = PathsIn(dir.path);
  auto old = EncodeFame({"Old", "01-01-2020"});
  const std::string first(old.begin(), old.end());
  // 40 bytes round to 1 record, 50 to 2 (the short one filled with blanks).
  for (auto [tail, at] : {std::pair{10, 30}, std::pair{20, 60}}) {
    // 30 + 10 = 40 bytes is 1.33 records, so the entry goes to offset 30 and overwrites the tail.
    // 30 + 20 = 50 is 1.67, so it goes to 60, after the filled-up second record.
    Spit(p.fameFile, first + std::string(static_cast<size_t>(tail), 'z'));
    testing::EnterHallOfFame(p, "New", "02-02-2026", kFiles);
    const std::string bytes = Slurp(p.fameFile);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(at + 30));
    EXPECT_EQ(bytes.substr(0, 30), first);
    EXPECT_EQ(bytes.substr(at), "New" + std::string(17, ' ') + "02-02-2026");
    // The filled-up record counts when read back: 2 records in the first round, 3 in the second.
    EXPECT_EQ(ReadFame(p.fameFile, RealFileCalls()).size(), static_cast<size_t>(at / 30 + 1));
  }
  EXPECT_TRUE(ReadFame(dir.path + "none.dat", RealFileCalls()).empty());
}

}  // namespace
}  // namespace game
