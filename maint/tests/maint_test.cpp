/*
 * Checks the daily forfeit run at three levels: parsing and date arithmetic, forfeits on records
 * in process, and the built program as a child process. The in-process runs count from kToday,
 * whereas the program reads the system clock, so the game it must forfeit carries a date years
 * past. Game files are written as encoded records into a temporary directory and read back as raw
 * bytes, which lets a test see changes outside the fields it expects to change. The tests that
 * start the program skip themselves when it has not been built.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "doorkit/base/fexist.h"
#include "game/game_end.h"
#include "game/game_record.h"
#include "game/scores.h"
#include "game/testing/fake_file_calls.h"
#include "game/testing/real_files.h"
#include "maint/maint.h"

namespace fs = std::filesystem;
using game::Field;
using game::GameRecord;

namespace {

const maint::Date kToday{2026, 12, 31};

// Owns a directory for one test and removes it with its contents at the end of the scope. The path
// has no closing slash; operator/ puts one in.
struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/qntmaint-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

// A game under way, made from a new one so that the cells are those of a real start. "NONE" as the
// third player makes it a two-seat game, and the date goes into status, where a game in play keeps
// the day its turn began.
GameRecord InPlay(std::string p1, std::string p2, std::string p3, std::string turn,
                  std::string date) {
  GameRecord r = game::NewGame(p1, p3 == "NONE" ? 2 : 3);
  r.player2 = p2;
  r.player3 = p3;
  r.turnName = turn;
  r.playerCount = 0;
  r.status = date;
  r.lastMove = "NONE";
  return r;
}

std::string Bytes(const GameRecord& r) {
  game::GameBytes b = game::Encode(r);
  return std::string(b.begin(), b.end());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts records from 1, so record 3 starts at byte 2 * 264 = 528. The copy checks no bounds: the
// file must hold record n whole.
GameRecord RecordAt(const std::string& file, int n) {
  std::string all = ReadFile(file);
  game::GameBytes b{};
  std::copy_n(all.begin() + (n - 1) * game::kGameRecordSize, b.size(), b.begin());
  return game::Decode(b);
}

maint::RunReport RunOn(const std::string& file, int days, int forfeits) {
  return maint::Run(file, {days, forfeits}, kToday, game::testing::RealFiles());
}

}  // namespace

TEST(MaintTail, SplitsAtTheFirstBlankAndRounds) {
  // The two halves show the rounding: 7.5 becomes 8 and 6.5 becomes 6, each going to the even
  // neighbour.
  struct Case {
    const char* tail;
    bool ok;
    int days, forfeits;
  } cases[] = {
      {"7 3", true, 7, 3},
      {"  7 3", true, 7, 3},
      {"7.5 2", true, 8, 2},
      {"6.5 2", true, 6, 2},
      {"7  3", true, 7, 3},
      {"7", false, 0, 0},
      {"7 ", false, 0, 0},
      {"x 3", false, 0, 0},
      {"7 y", false, 0, 0},
      {"", false, 0, 0},
      // The doors' rule: a leading decimal number, read up to what cannot go on.
      {"0x10 1", true, 0, 1},
      {"1e1 2", true, 10, 2},
      // A negative limit, one past 16 bits or a third word is the sysop's mistake.
      {"-1 3", false, 0, 0},
      {"7 -3", false, 0, 0},
      {"40000 3", false, 0, 0},
      {"7 3 5", false, 0, 0},
      {"7 3  ", true, 7, 3},
      {"7days 3", true, 7, 3},
      {"inf 3", false, 0, 0},
      {"nan 3", false, 0, 0},
  };
  for (const Case& c : cases) {
    auto limits = maint::ParseTail(c.tail);
    // An assertion that ends the test, because the lines below read through limits.
    ASSERT_EQ(limits.has_value(), c.ok) << c.tail;
    if (c.ok) {
      EXPECT_EQ(limits->dayLimit, c.days) << c.tail;
      EXPECT_EQ(limits->forfeitLimit, c.forfeits) << c.tail;
    }
  }
}

TEST(MaintDays, CountsRealCalendarDays) {
  // The last case crosses a century: from 03-01-2000 to 03-01-2100 there are 100 * 365 days and 24
  // leap days, since 2100 has none, which is 36524; starting on 02-29 adds one more.
  struct Case {
    const char* from;
    const char* to;
    int64_t days;
  } cases[] = {
      {"12-01-2026", "12-05-2026", 4},   // the day limit boundary of 3
      {"01-30-2026", "02-02-2026", 3},   // month end
      {"02-27-2027", "03-01-2027", 2},   // no leap day in 2027
      {"02-27-2028", "03-01-2028", 3},   // leap day in 2028
      {"12-31-2026", "01-01-2027", 1},   // year end
      {"01-15-2026", "02-15-2026", 31},  // same day number a month later is due
      {"01-05-2026", "03-10-2026", 64},  // two months are not five days
      {"02-29-2000", "03-01-2100", 36525},
  };
  for (const Case& c : cases) {
    auto from = maint::ParseDate(c.from);
    auto to = maint::ParseDate(c.to);
    ASSERT_TRUE(from && to) << c.from << " " << c.to;
    EXPECT_EQ(maint::DaysBetween(*from, *to), c.days) << c.from << " -> " << c.to;
  }
  // Each of these fails at a different check or for a different reason: month 13, a leap day in a
  // common year, eight characters once the blanks are trimmed, letters between well-placed dashes,
  // and a status that is no date at all.
  for (const char* bad : {"13-01-2026", "02-29-2027", "1-5-2026  ", "ab-cd-efgh", "WAITING"}) {
    EXPECT_FALSE(maint::ParseDate(bad)) << bad;
  }
}

TEST(MaintRun, ForfeitsOnlyOverdueGamesInPlay) {
  TempDir dir;
  const std::string file = dir / "quintara.dat";
  std::vector<GameRecord> games = {
      InPlay("Ann", "Bob", "NONE", "Ann", "12-27-2026"),  // 4 days: due
      InPlay("Ann", "Bob", "NONE", "Ann", "12-28-2026"),  // 3 days: not due
      InPlay("Ann", "Bob", "NONE", "Bob", "11-30-2026"),  // a month: due, back to Ann
      game::NewGame("Cy", 3),                             // WAITING, however old
      InPlay("Ann", "Bob", "NONE", "Ann", "01-01-2020"),
      InPlay("Ann", "Bob", "NONE", "Ann", "13-45-2026"),  // unreadable date
  };
  // Run takes a status for a date only when it holds a '-'. "OVER" and "WAITING" have none, so
  // games 4 and 5 are passed over without being reported as unreadable.
  games[4].status = "OVER";
  std::string before;
  for (const GameRecord& g : games) before += Bytes(g);
  WriteFile(file, before);

  // With a limit of 3, a turn 4 days old is forfeited and one 3 days old is not: the age must
  // exceed the limit.
  maint::RunReport report = RunOn(file, 3, 3);
  EXPECT_EQ(report.forfeited, 2);
  EXPECT_EQ(report.closed, 0);
  ASSERT_EQ(report.unreadableDates.size(), 1u);
  EXPECT_EQ(report.unreadableDates[0], "game 6: \"13-45-2026\"");

  GameRecord first = RecordAt(file, 1);
  EXPECT_EQ(game::Trimmed(first.turnName), "Bob");
  // Looks at the stored bytes, because Trimmed would hide missing padding. In record 1 the name of
  // the player to move is the 20 bytes from offset 176.
  EXPECT_EQ(ReadFile(file).substr(176, 20), Field("Bob", 20));  // padded in the file
  EXPECT_EQ(first.forfeits1, 1);
  EXPECT_EQ(game::Trimmed(first.lastMove), "Ann forfeited last turn.");
  EXPECT_EQ(first.status, "12-31-2026");
  GameRecord third = RecordAt(file, 3);
  // Bob held the second of two seats, so the turn wraps round to Ann, and the forfeit is counted
  // on Bob's seat, not on hers.
  EXPECT_EQ(game::Trimmed(third.turnName), "Ann");
  EXPECT_EQ(third.forfeits2, 1);

  // Everything else is byte for byte as it was, the cells included.
  std::string after = ReadFile(file);
  ASSERT_EQ(after.size(), before.size());
  for (int n : {2, 4, 5, 6}) {
    EXPECT_EQ(after.substr((n - 1) * 264, 264), before.substr((n - 1) * 264, 264)) << n;
  }
  // Puts back the four fields a forfeit changes. If the record then encodes to its old bytes,
  // nothing else in it was touched.
  first.status = games[0].status;
  first.turnName = games[0].turnName;
  first.forfeits1 = 0;
  first.lastMove = games[0].lastMove;
  EXPECT_EQ(Bytes(first), Bytes(games[0]));
}

TEST(MaintRun, ThreePlayerForfeitsAndTheLimit) {
  struct Case {
    const char* name;
    GameRecord game;
    int forfeitLimit;
    const char* turnAfter;
    int f1, f2, f3;
    bool over;
  };
  // Ann's count goes from 0 to 1 and the turn reaches the second seat. That seat reads ELIMINATED,
  // so the loop forfeits it as well, 0 to 1, and goes on to Cy. This is why two counts rise in one
  // call.
  GameRecord passOver = InPlay("Ann", "ELIMINATED", "Cy", "Ann", "12-01-2026");
  GameRecord third = InPlay("Ann", "Bob", "Cy", "Cy", "12-01-2026");
  GameRecord toSecond = InPlay("Ann", "Bob", "Cy", "Bob", "12-01-2026");
  GameRecord atLimit = InPlay("Ann", "Bob", "NONE", "Ann", "12-01-2026");
  // The next forfeit makes 3, which is past the limit of 2. The game closes before the turn is
  // passed, so the turn name stays Ann.
  atLimit.forfeits1 = 2;
  GameRecord eliminatedCloses = InPlay("Ann", "ELIMINATED", "Cy", "Ann", "12-01-2026");
  // Here the passed-over seat ends the game: Ann's count becomes 1, the second seat's goes from 2
  // to 3, and the turn name is left at ELIMINATED.
  eliminatedCloses.forfeits2 = 2;
  // Zed sits in no seat, so no count rises and the turn stays with him, yet lastMove and status
  // are still rewritten. The new date keeps the game from being due again the next day.
  GameRecord nobody = InPlay("Ann", "Bob", "NONE", "Zed", "12-01-2026");
  Case cases[] = {
      {"passes over the eliminated seat", passOver, 3, "Cy", 1, 1, 0, false},
      {"third seat to first", third, 3, "Ann", 0, 0, 1, false},
      {"second seat to third", toSecond, 3, "Cy", 0, 1, 0, false},
      {"third forfeit closes at limit 2", atLimit, 2, "Ann", 3, 0, 0, true},
      {"the passed-over seat closes it", eliminatedCloses, 2, "ELIMINATED", 1, 3, 0, true},
      {"nobody's turn stays", nobody, 3, "Zed", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Works on a copy, since the check of lastMove below needs the turn name from before the call.
    GameRecord r = c.game;
    maint::ForfeitTurn(r, c.forfeitLimit, "12-31-2026");
    EXPECT_EQ(game::Trimmed(r.turnName), c.turnAfter) << c.name;
    EXPECT_EQ(r.forfeits1, c.f1) << c.name;
    EXPECT_EQ(r.forfeits2, c.f2) << c.name;
    EXPECT_EQ(r.forfeits3, c.f3) << c.name;
    EXPECT_EQ(game::IsOver(r), c.over) << c.name;
    if (!c.over) {
      EXPECT_EQ(r.status, "12-31-2026") << c.name;
    }
    // The text names the player whose turn it was at the start, even when an eliminated seat was
    // forfeited after him.
    EXPECT_EQ(game::Trimmed(r.lastMove), game::Trimmed(c.game.turnName) + " forfeited last turn.")
        << c.name;
  }
}

TEST(MaintRun, LeavesAPartialLastRecordAlone) {
  TempDir dir;
  const std::string file = dir / "quintara.dat";
  GameRecord due = InPlay("Ann", "Bob", "NONE", "Ann", "12-01-2026");
  // 2 records + 200 bytes rounds to 3 records; the third cannot be read whole.
  std::string tail(200, 'x');
  WriteFile(file, Bytes(due) + Bytes(due) + tail);
  maint::RunReport report = RunOn(file, 3, 3);
  // Only the two whole records count. Reading the third fails, and Run leaves its loop there
  // without writing to it.
  EXPECT_EQ(report.forfeited, 2);
  std::string after = ReadFile(file);
  ASSERT_EQ(after.size(), 2 * 264 + 200u);
  EXPECT_EQ(after.substr(528), tail);
}

namespace {

std::string QntmaintBinary() { return std::string(QUINTARA_BINARY_DIR) + "/maint/qntmaint"; }

// Runs the program installed in `dir`, returning its exit status and stderr.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string* errors) {
  std::string command = program;
  for (const std::string& a : args) command += " '" + a + "'";
  // The order matters: stderr is first pointed at the pipe, then stdout alone is dropped. The
  // other way round both would go to /dev/null and errors would always be empty.
  command += " 2>&1 >/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose gives a wait status, not an exit code. A shell that did not exit normally is reported
  // as -1, which no expected code matches.
  int status = pclose(p);
  if (errors) *errors = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string InstallQntmaint(const TempDir& dir) {
  // The program looks for quintara.dat in its own directory, so a copy must stand beside the
  // test's file; run from the build tree it would look there.
  const std::string target = dir / "qntmaint";
  fs::copy_file(QntmaintBinary(), target);
  return target;
}

// A child that holds the file's OFD lock for `seconds`, as a door or QNTMAINT would.
pid_t HoldLock(const std::string& file, int seconds) {
  // The child sends one byte through this pipe once it has the lock. Waiting for it lets the
  // parent return with the file already held, without guessing at a delay.
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(file.c_str(), O_RDWR);
    // Zeroed because a length of 0 locks through to the end of the file, and because an
    // open-file-description lock requires l_pid to be 0.
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lk) != 0) _exit(3);
    (void)!write(ready[1], "x", 1);
    sleep(seconds);
    // _exit skips the exit handlers and buffered output inherited from the test process. The lock
    // goes when the child's descriptor closes.
    _exit(0);
  }
  char c;
  EXPECT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  close(ready[1]);
  return pid;
}

}  // namespace

TEST(MaintProgram, UsageAndNoFile) {
  if (!fs::exists(QntmaintBinary())) GTEST_SKIP() << "qntmaint not built";
  TempDir dir;
  const std::string program = InstallQntmaint(dir);
  std::string errors;
  EXPECT_EQ(RunProgram(program, {}, &errors), 2);
  EXPECT_NE(errors.find("usage: qntmaint DAYS FORFEITS"), std::string::npos);
  EXPECT_EQ(RunProgram(program, {"seven", "3"}, &errors), 2);
  // No game file: nothing to do, nothing created, nothing printed.
  EXPECT_EQ(RunProgram(program, {"7", "3"}, &errors), 0);
  EXPECT_EQ(errors, "");
  EXPECT_FALSE(fs::exists(dir / "quintara.dat"));
}

TEST(MaintProgram, WaitsForAHeldFileAndTheDoorWaitsToo) {
  if (!fs::exists(QntmaintBinary())) GTEST_SKIP() << "qntmaint not built";
  TempDir dir;
  const std::string program = InstallQntmaint(dir);
  const std::string file = dir / "quintara.dat";
  // Old enough to be overdue on whatever day the test runs, because the program counts from the
  // real date.
  WriteFile(file, Bytes(InPlay("Ann", "Bob", "NONE", "Ann", "01-01-2020")));

  auto start = std::chrono::steady_clock::now();
  pid_t holder = HoldLock(file, 5);
  // A door meanwhile waiting the same way, counting how often it is asked.
  int doorPauses = 0;
  std::thread door([&] {
    // The lock is already held when the thread starts, so the door finds it taken and has nearly
    // five seconds left to wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    game::GameFile games(file, game::testing::RealFiles([&](int ticks) {
                           ++doorPauses;
                           doorkit::DelayTicks(ticks);
                         }));
    (void)games.ReadAll();
  });
  std::string errors;
  int status = RunProgram(program, {"3", "3"}, &errors);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Joined before doorPauses is read: the counter is a plain int written by the other thread.
  door.join();
  int holderStatus = 0;
  waitpid(holder, &holderStatus, 0);

  EXPECT_EQ(status, 0) << errors;
  EXPECT_EQ(errors, "");
  // The lock is held for 5 seconds, so a shorter run would mean the program did not wait. The
  // upper bound leaves room for a slow machine.
  EXPECT_GE(seconds, 4.5);
  EXPECT_LT(seconds, 12.0);
  // Asked once when it found the file held, then queued in the kernel: no retries
  // in 2-second steps.
  EXPECT_EQ(doorPauses, 1);
  // Waiting did not cost the run its work: the forfeit was made once the lock came free, and only
  // once.
  GameRecord after = RecordAt(file, 1);
  EXPECT_EQ(game::Trimmed(after.turnName), "Bob");
  EXPECT_EQ(after.forfeits1, 1);
}

TEST(MaintProgram, LinksNoTerminalCode) {
  // ldd names the shared libraries the program would load, which is where a terminal library would
  // show.
  if (!fs::exists(QntmaintBinary())) GTEST_SKIP() << "qntmaint not built";
  std::string out;
  FILE* p = popen(("ldd " + QntmaintBinary()).c_str(), "r");
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  EXPECT_EQ(out.find("ncurses"), std::string::npos) << out;
  EXPECT_EQ(out.find("tinfo"), std::string::npos) << out;
}

TEST(MaintRun, AFailedWriteLeavesEveryRecordWholeAndIsReported) {
  TempDir dir;
  const std::string file = dir / "quintara.dat";
  GameRecord due = InPlay("Ann", "Bob", "NONE", "Ann", "12-01-2026");
  // Two overdue games, so a run that carried on after the failed write would show in the second
  // record.
  const std::string before = Bytes(due) + Bytes(due);
  WriteFile(file, before);
  game::testing::FakeFileCalls calls;
  calls.shortWrites = 1;
  EXPECT_THROW(maint::Run(file, {3, 3}, kToday, {calls, {}}), game::FileError);
  // The first record's write came up short and was undone; nothing after it ran.
  EXPECT_EQ(ReadFile(file), before);
}

// A door killed after it closed a game leaves the win, the hall-of-fame entry
// and the bulletins in its end journal; on a board where nobody calls, the daily
// run completes them, at the bulletin paths the door had.
TEST(MaintProgram, CompletesAGameEndAKilledDoorLeft) {
  if (!fs::exists(QntmaintBinary())) GTEST_SKIP() << "qntmaint not built";
  struct Case {
    const char* what;
    int annWins;  // before the game; the fifth ends the period
    game::EndStep killedAfter;
  } cases[] = {
      {"a win", 0, game::EndStep::kGameClosed},
      {"the hall of fame, killed after closing", 4, game::EndStep::kGameClosed},
      {"the hall of fame, killed after the scores", 4, game::EndStep::kScoresWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string program = InstallQntmaint(dir);
    const std::string file = dir / "quintara.dat";
    GameRecord open = InPlay("Ann", "Bob", "NONE", "Ann", "12-31-2026");
    // The game on file is still open. The closed copy is what the child hands over to be written,
    // with its fields padded to their stored widths.
    GameRecord closed = open;
    closed.status = Field(game::kStatusOver, 10);
    closed.lastMove = Field("GAME OVER. WINNER IS Ann", 50);
    WriteFile(file, Bytes(open));
    std::string scores;
    for (const game::ScoreRecord& r :
         {game::ScoreRecord{"Bob", 2}, game::ScoreRecord{"Ann", static_cast<int16_t>(c.annWins)}}) {
      const auto b = game::EncodeScore(r);
      // A player without wins gets no record. In the first case the file holds Bob alone, and
      // Ann's win has to add a record for her.
      if (r.wins > 0) scores.append(b.begin(), b.end());
    }
    WriteFile(dir / "quintara.sco", scores);
    // The program started below is told none of these bulletin paths. It can fill the files only
    // from what the journal recorded.
    const game::ScorePaths paths = game::MakeScorePaths(
        dir.path, dir / "wins.ans", dir / "wins.asc", dir / "fame.ans", dir / "fame.asc");
    // The end is played in a child because SIGKILL cannot be caught: it stops the process at the
    // chosen step with no cleanup, as a killed door would.
    const pid_t pid = fork();
    if (pid == 0) {
      game::FinishGameRecord(
          file, paths, {1, closed, "Ann", "12-31-2026", 5}, [](const GameRecord&) { return true; },
          {}, game::testing::RealFiles(),
          [&c](game::EndStep step) {
            if (step == c.killedAfter) raise(SIGKILL);
          });
      // Reached only if the chosen step was never reported. The child then exits normally and the
      // WIFSIGNALED check fails.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Shows that something was left to complete; without it the checks after the run would prove
    // nothing about recovery.
    ASSERT_TRUE(fs::exists(game::GameEndJournalPath(file)));

    std::string errors;
    EXPECT_EQ(RunProgram(program, {"7", "3"}, &errors), 0) << errors;
    EXPECT_FALSE(fs::exists(game::GameEndJournalPath(file)));
    // Four wins and this one make five, which ends the period. Whether the child died before or
    // after the scores were written, the result must be a single entry in the hall of fame.
    if (c.annWins == 4) {
      const std::vector<game::FameRecord> fame =
          game::ReadFame(paths.fameFile, game::RealFileCalls());
      ASSERT_EQ(fame.size(), 1u);
      EXPECT_EQ(game::Trimmed(fame[0].name), "Ann");
      EXPECT_FALSE(fs::exists(dir / "quintara.sco")) << "the period's scores are reset";
      for (const char* bulletin : {"fame.ans", "fame.asc"}) {
        EXPECT_NE(ReadFile(dir / bulletin).find("Ann"), std::string::npos) << bulletin;
      }
      continue;
    }
    const std::vector<game::ScoreRecord> after =
        game::ReadScores(dir / "quintara.sco", game::testing::RealFiles());
    // Bob's record keeps its place and his 2 wins, and Ann's follows with exactly 1, so the win
    // was neither lost nor counted twice.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(game::Trimmed(after[1].name), "Ann");
    EXPECT_EQ(after[1].wins, 1);
    EXPECT_EQ(after[0].wins, 2);
    for (const char* bulletin : {"wins.ans", "wins.asc", "1.ans"}) {
      EXPECT_NE(ReadFile(dir / bulletin).find("Ann"), std::string::npos) << bulletin;
    }
  }
}
