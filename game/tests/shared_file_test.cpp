/*
 * Checks locked and atomic access to a shared file by acting on a real file in a fresh temporary
 * directory and reading it back from outside. The lock tests pass a callback to WithLockedFile,
 * which hands it a LockedFile, and then look at the result, the number of runs and the bytes left
 * on disk. The fixture's fake calls inject refused locks, failed or short writes and I/O errors,
 * while the tests on real calls meet the kernel's own locks, links and modes.
 */
#include "game/shared_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "game/testing/fake_file_calls.h"
#include "game/testing/real_files.h"

namespace game {
namespace {

namespace fs = std::filesystem;

class SharedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quintara_sf_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    path_ = dir_ + "/quintara.dat";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void SetContents(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  }
  // This is a view, so the string must outlive it; a temporary made from a literal lives to the
  // end of the whole call.
  static std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
  }
  RetryPause CountingPause() {
    // Counts and returns at once, so retries run at full speed. It holds `this` and must not
    // outlive the fixture.
    return [this](int ticks) { pausedTicks_ += ticks, ++pauses_; };
  }

  testing::FakeFileCalls calls_;
  std::string dir_, path_;
  int pauses_ = 0, pausedTicks_ = 0;
};

TEST(RoundedRecordCountTest, NearestWholeNumberHalvesToEven) {
  struct Case {
    int64_t length;
    int64_t count;
  } cases[] = {{0, 0},   {131, 0}, {132, 0}, {133, 1}, {263, 1}, {264, 1},
               {396, 2}, {400, 2}, {660, 2}, {661, 3}, {924, 4}, {-5, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(RoundedRecordCount(c.length, 264), c.count) << c.length;
  }
}

// A lock found taken (or its wait interrupted) asks the program each time and
// never sleeps in steps: the wait itself is the kernel's.
TEST_F(SharedFileTest, ALockFoundTakenAsksTheProgramAndNeverPauses) {
  SetContents("x");
  for (int refusals : {0, 1, 5}) {
    pauses_ = pausedTicks_ = 0;
    calls_.refuseLocks = refusals;
    int runs = 0;
    EXPECT_TRUE(WithLockedFile({calls_, CountingPause()}, path_, OpenMode::kMustExist,
                               [&](LockedFile&) { ++runs; }));
    EXPECT_EQ(runs, 1);
    // One question per refusal, asked with 0 ticks: after five refusals the count is 5 and the sum
    // still 0.
    EXPECT_EQ(pauses_, refusals);
    EXPECT_EQ(pausedTicks_, 0);
  }
}

// The empty handler matters: SIGALRM by default ends the process, and an ignored signal would not
// interrupt the wait.
void NoteAlarm(int) {}

// Another holder of the lock (here the same process: OFD locks belong to the
// open file, not to the process) makes us wait; a signal interrupts that wait
// and the program, asked again, may end it (as a hang-up does).
TEST_F(SharedFileTest, AWaitForAHeldLockEndsWhenTheProgramSaysSoOnASignal) {
  SetContents("x");
  struct HungUp {};
  struct sigaction alarm {
  }, old{};
  alarm.sa_handler = NoteAlarm;
  sigemptyset(&alarm.sa_mask);
  alarm.sa_flags = 0;  // no SA_RESTART, as the kit's hang-up handlers
  sigaction(SIGALRM, &alarm, &old);
  int asked = 0;
  WithLockedFile({RealFileCalls(), CountingPause()}, path_, OpenMode::kMustExist, [&](LockedFile&) {
    itimerval once{};
    // it_interval stays zero, so the alarm fires once, 100 ms from here. It is armed before the
    // inner call because that call blocks this thread.
    once.it_value.tv_usec = 100'000;
    setitimer(ITIMER_REAL, &once, nullptr);
    // Asked first when the lock is found taken and again when the alarm breaks the wait; the throw
    // then leaves the inner WithLockedFile.
    const FileAccess hangingUp{RealFileCalls(), [&](int) {
                                 if (++asked == 2) throw HungUp{};  // the second: the signal
                               }};
    // The exception is caught inside the outer callback, so the outer sequence ends normally and
    // releases its lock.
    EXPECT_THROW(WithLockedFile(hangingUp, path_, OpenMode::kMustExist,
                                [](LockedFile&) { ADD_FAILURE() << "ran without the lock"; }),
                 HungUp);
  });
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(asked, 2);
  // Released at the end of the sequence.
  EXPECT_TRUE(WithLockedFile({RealFileCalls(), [](int) { FAIL(); }}, path_, OpenMode::kMustExist,
                             [](LockedFile&) {}));
}

TEST_F(SharedFileTest, CreationAndExistence) {
  bool ran = false;
  EXPECT_FALSE(WithLockedFile({RealFileCalls(), CountingPause()}, path_, OpenMode::kMustExist,
                              [&](LockedFile&) { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(fs::exists(path_));

  // Starts as the opposite of what is expected, so a callback that did not run would fail the
  // check.
  bool existed = true;
  EXPECT_TRUE(WithLockedFile({RealFileCalls(), CountingPause()}, path_, OpenMode::kMayCreate,
                             [&](LockedFile& f) { existed = f.Existed(); }));
  EXPECT_FALSE(existed);
  EXPECT_TRUE(fs::exists(path_));
  WithLockedFile({RealFileCalls(), CountingPause()}, path_, OpenMode::kMayCreate,
                 [&](LockedFile& f) { existed = f.Existed(); });
  EXPECT_TRUE(existed);

  WithLockedFile({RealFileCalls(), CountingPause()}, path_, OpenMode::kMustExist,
                 [](LockedFile& f) { f.Delete(); });
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(SharedFileTest, RecordsAreReadWholeAndAppendedAtTheRoundedCount) {
  // 1.5 records of 4 bytes: the count rounds to 2, record 2 is only half there.
  SetContents("AAAABB");
  WithLockedFile({RealFileCalls(), CountingPause()}, path_, OpenMode::kMustExist,
                 [&](LockedFile& f) {
                   std::array<uint8_t, 4> rec{};
                   EXPECT_EQ(f.RecordCount(4), 2);
                   EXPECT_TRUE(f.ReadRecord(1, rec));
                   EXPECT_EQ(std::string(rec.begin(), rec.end()), "AAAA");
                   // Record 2 needs bytes 4 to 7 and the file ends after byte 5, so it counts but
                   // cannot be read. Numbers start at 1, so 0 is refused as well.
                   EXPECT_FALSE(f.ReadRecord(2, rec));
                   EXPECT_FALSE(f.ReadRecord(0, rec));
                   f.AppendRecord(Bytes("CCCC"));  // at 2 x 4, past the half record
                   // The append made the file 12 bytes, three records, so writing number 5 would
                   // leave a hole at 4. The throw is caught inside the callback, so the sequence
                   // still succeeds and keeps the append.
                   EXPECT_THROW(f.WriteRecord(5, Bytes("DDDD")), FileError);
                 });
  // Bytes 6 and 7 were never written and read as zeros. The explicit length 12 keeps the literal
  // from ending at the first NUL.
  EXPECT_EQ(Contents(), std::string("AAAABB\0\0CCCC", 12));
}

// Every kind of failed write leaves the file as it was: same length, every record
// unchanged, and the caller told with FileError.
TEST_F(SharedFileTest, FailedWritesLeaveTheFileAsItWas) {
  const std::string original = "AAAABBBBCCCC";
  struct Case {
    const char* name;
    int failWrites, shortWrites;
    bool append;
  } cases[] = {{"full disk in place", 1, 0, false},
               {"short in place", 0, 1, false},
               {"full disk appending", 1, 0, true},
               {"short appending", 0, 1, true}};
  for (const Case& c : cases) {
    SetContents(original);
    EXPECT_THROW(WithLockedFile({calls_, CountingPause()}, path_, OpenMode::kMustExist,
                                [&](LockedFile& f) {
                                  f.WriteRecord(1, Bytes("1111"));  // goes through, then undone
                                  // Armed only after the first write, so the undo has to restore a
                                  // record that was already changed, not just the one that failed.
                                  calls_.failWrites = c.failWrites;
                                  calls_.shortWrites = c.shortWrites;
                                  if (c.append) {
                                    f.AppendRecord(Bytes("DDDD"));
                                  } else {
                                    f.WriteRecord(2, Bytes("XXXX"));
                                  }
                                }),
                 FileError)
        << c.name;
    EXPECT_EQ(Contents(), original) << c.name;
  }
  SetContents(original);
  // The 8 bytes of new text are fewer than the 12 on disk, so the undo has to bring back the
  // length as well as the bytes.
  calls_.shortWrites = 1;
  EXPECT_THROW(WithLockedFile({calls_, CountingPause()}, path_, OpenMode::kMustExist,
                              [](LockedFile& f) { f.ReplaceAll("new text"); }),
               FileError);
  EXPECT_EQ(Contents(), original);
}

TEST_F(SharedFileTest, IoErrorRestartsTheWholeSequence) {
  SetContents("AAAABBBB");
  int runs = 0;
  calls_.ioErrors = 1;
  EXPECT_TRUE(
      WithLockedFile({calls_, CountingPause()}, path_, OpenMode::kMustExist, [&](LockedFile& f) {
        ++runs;
        std::array<uint8_t, 4> rec{};
        // Reading inside the callback is what makes a second run right: it starts from the
        // restored A and writes B. Carrying the value over from the first run would give C.
        f.ReadRecord(1, rec);
        rec[0] = static_cast<uint8_t>(rec[0] + 1);
        f.WriteRecord(1, rec);
      }));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(Contents(), "BAAABBBB");  // applied once, by the second run

  // A device that keeps failing: a bounded number of tries, then FileError, and
  // what the tries wrote is undone.
  runs = 0;
  EXPECT_THROW(WithLockedFile({calls_, CountingPause()}, path_, OpenMode::kMustExist,
                              [&](LockedFile& f) {
                                ++runs;
                                f.WriteRecord(2, Bytes("ZZZZ"));
                                // Set again in each run, after the record write, so each try fails
                                // with ZZZZ already written and has something to undo.
                                calls_.ioErrors = 1;
                                f.AppendText("tail");
                              }),
               FileError);
  EXPECT_GT(runs, 1);
  EXPECT_LT(runs, 20);
  EXPECT_EQ(Contents(), "BAAABBBB");
}

TEST_F(SharedFileTest, AtomicReplacementLeavesNoTemporaryAndKeepsTheMode) {
  SetContents("old");
  ::chmod(path_.c_str(), 0640);
  ReplaceFileAtomically(path_, "new content", RealFileCalls());
  std::string read;
  EXPECT_TRUE(ReadFileShared(path_, read, RealFileCalls()));
  EXPECT_EQ(read, "new content");
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
  EXPECT_FALSE(ReadFileShared(dir_ + "/missing", read, RealFileCalls()));
}

// A link in place of a file of the directory is an error of that file, named
// as a link; the file it points to is neither read, written, truncated nor
// deleted, whatever the access.
TEST_F(SharedFileTest, ALinkInPlaceOfAFileIsRefusedAndItsTargetUntouched) {
  const std::string outside = dir_ + "/outside";
  struct Case {
    const char* what;
    std::function<void()> access;
  } cases[] = {
      {"lock, may create",
       [&] {
         WithLockedFile(testing::RealFiles(), path_, OpenMode::kMayCreate,
                        [](LockedFile& f) { f.ReplaceAll("x"); });
       }},
      {"lock, must exist",
       [&] {
         WithLockedFile(testing::RealFiles(), path_, OpenMode::kMustExist,
                        [](LockedFile& f) { f.AppendText("x"); });
       }},
      {"shared read",
       [&] {
         std::string read;
         ReadFileShared(path_, read, RealFileCalls());
       }},
  };
  for (const Case& c : cases) {
    std::ofstream(outside, std::ios::binary | std::ios::trunc) << "precious";
    fs::remove(path_);
    fs::create_symlink(outside, path_);
    try {
      c.access();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << c.what;
    }
    std::ifstream in(outside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious") << c.what;
    EXPECT_TRUE(fs::is_symlink(path_)) << c.what;
  }
  // A link to a missing file is not created through either.
  fs::remove(path_);
  // Opening with creation would normally follow a dangling link and make its target, so this case
  // needs its own check.
  fs::create_symlink(dir_ + "/nowhere", path_);
  EXPECT_THROW(
      WithLockedFile(testing::RealFiles(), path_, OpenMode::kMayCreate, [](LockedFile&) {}),
      FileError);
  EXPECT_FALSE(fs::exists(dir_ + "/nowhere"));
  // Board data the sysop installed may be a link: it is only read.
  fs::remove(path_);
  fs::create_symlink(outside, path_);
  std::string read;
  // Following has to be asked for; without the last argument the same call refuses the link, as in
  // the loop above. The target still holds the text of the last round.
  EXPECT_TRUE(ReadFileShared(path_, read, RealFileCalls(), Links::kFollow));
  EXPECT_EQ(read, "precious");
}

TEST_F(SharedFileTest, AReplacementReplacesALinkInsteadOfWritingThroughIt) {
  const std::string outside = dir_ + "/outside";
  std::ofstream(outside, std::ios::binary) << "precious";
  fs::create_symlink(outside, path_);
  // No error this time: the new file takes the link's place in the directory, and the target keeps
  // its bytes.
  ReplaceFileAtomically(path_, "bulletin", RealFileCalls());
  EXPECT_FALSE(fs::is_symlink(path_));
  EXPECT_EQ(Contents(), "bulletin");
  std::ifstream in(outside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
}

TEST_F(SharedFileTest, OnlyOurOwnTemporariesOlderThanTheAgeAreRemoved) {
  EXPECT_TRUE(IsTemporaryName("hofsco.dat.qtmp.a1B2c3"));
  // One flaw per name: no marker, four characters after it, seven, nothing before it, a hyphen
  // among the six, and six characters without the marker.
  for (const char* name : {"hofsco.dat", "hofsco.dat.qtmp.a1B2", "x.qtmp.a1B2c3d", ".qtmp.abcdef",
                           "hofsco.dat.qtmp.ab-cde", "hofsco.dat.XXXXXX"}) {
    EXPECT_FALSE(IsTemporaryName(name)) << name;
  }
  const auto make = [&](const std::string& name, int ageSeconds) {
    std::ofstream(dir_ + "/" + name) << "x";
    const timeval times[2] = {{time(nullptr) - ageSeconds, 0}, {time(nullptr) - ageSeconds, 0}};
    ::utimes((dir_ + "/" + name).c_str(), times);
  };
  make("1.ans.qtmp.oldOne", 7200);
  make("1.ans.qtmp.newOne", 60);
  make("notes.txt", 7200);
  // The name fits, with six letters after the marker, and the target is two hours old, so judging
  // by the target would remove this link.
  fs::create_symlink(dir_ + "/notes.txt", dir_ + "/2.ans.qtmp.linked");
  // With a limit of 3600 s only the 7200 s old temporary goes: the other is 60 s old, and
  // notes.txt is old but not named as a temporary.
  EXPECT_EQ(RemoveStaleTemporaries(dir_, 3600), 1);
  EXPECT_FALSE(fs::exists(dir_ + "/1.ans.qtmp.oldOne"));
  EXPECT_TRUE(fs::exists(dir_ + "/1.ans.qtmp.newOne"));
  EXPECT_TRUE(fs::exists(dir_ + "/notes.txt"));
  EXPECT_TRUE(fs::is_symlink(dir_ + "/2.ans.qtmp.linked"));
}

}  // namespace
}  // namespace game
