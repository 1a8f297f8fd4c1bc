// The return flag file: written by the computer-opponent program for the call it
// hands back, taken by QUINTARA once, and good for that call only.
#include "game/hand_over.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "doorkit/testing/temp_dir.h"
#include "game/testing/fake_file_calls.h"
#include "game/testing/real_files.h"

namespace game {
namespace {

using doorkit::testing::Slurp;
using doorkit::testing::Spit;

const FileAccess kFiles = testing::RealFiles();

TEST(ReturnFlag, NamesItsCallAndIsTakenOnce) {
  doorkit::testing::TempDir dir;
  const std::string path = ReturnFlagPath(dir.path, "A1");
  EXPECT_EQ(path, dir.path + "a1h.flg");
  const ReturnCall call{"Ann", "12-31-2026", 36000, 4242};
  EXPECT_FALSE(TakeReturnFlag(path, call, kFiles));
  WriteReturnFlag(path, call, kFiles);
  EXPECT_EQ(Slurp(path), "This file is only a flag.\r\nAnn\r\n12-31-2026\r\n36000\r\n4242\r\n");
  // One that a run killed half way left is replaced, not added to.
  Spit(path, "This file is only");
  WriteReturnFlag(path, call, kFiles);
  EXPECT_TRUE(TakeReturnFlag(path, {"Ann", "12-31-2026", 36001, 4242}, kFiles));
  EXPECT_FALSE(TakeReturnFlag(path, call, kFiles));
}

// A flag that a PCQUIN killed after writing it left on the node: whoever calls
// next, and however much later, starts as a new call, and the flag is gone.
TEST(ReturnFlag, GreetsNoOtherCall) {
  doorkit::testing::TempDir dir;
  const std::string path = ReturnFlagPath(dir.path, "1");
  const ReturnCall left{"Ann", "12-31-2026", 86390, 4242};
  struct Case {
    const char* name;
    ReturnCall now;
    bool mine;
  } cases[] = {
      {"the hand-over itself", {"Ann", "12-31-2026", 86391, 4242}, true},
      {"across midnight", {"Ann", "01-01-2027", 20, 4242}, true},
      {"another caller in the same process id", {"Bob", "12-31-2026", 86391, 4242}, false},
      {"the same caller on a later call", {"Ann", "12-31-2026", 86391, 5151}, false},
      {"a clock stepped back a little", {"Ann", "12-31-2026", 86300, 4242}, true},
      {"longer than a hand-over takes", {"Ann", "01-01-2027", 7200, 4242}, false},
      {"a clock set back by hours", {"Ann", "12-31-2026", 70000, 4242}, false},
      {"the same time of another day", {"Ann", "12-30-2026", 86391, 4242}, false},
  };
  for (const Case& c : cases) {
    WriteReturnFlag(path, left, kFiles);
    EXPECT_EQ(TakeReturnFlag(path, c.now, kFiles), c.mine) << c.name;
    EXPECT_FALSE(TakeReturnFlag(path, c.now, kFiles)) << c.name << ": deleted either way";
  }
  // Anything else in the file is no flag for anybody.
  for (const char* text :
       {"This file is only a flag.\r\n", "junk\r\nAnn\r\n12-31-2026\r\n1\r\n1"}) {
    Spit(path, text);
    EXPECT_FALSE(TakeReturnFlag(path, left, kFiles)) << text;
  }
}

// Either program killed before any file call of the flag: the node keeps a whole
// flag, an empty one (made before its lock was taken) or none, and the next call
// on the node is greeted as a new one (the killed call's flag is not his) and
// leaves neither a flag nor the killed writer's temporary file behind.
TEST(ReturnFlag, KilledAtAnyCallOfWritingOrTakingItGreetsNoOtherCall) {
  const ReturnCall before{"Ann", "12-31-2026", 36000, 4242};
  const ReturnCall killed{"Ann", "12-31-2026", 36100, 4242};
  const ReturnCall next{"Bob", "12-31-2026", 36200, 5151};
  struct Case {
    const char* what;
    bool flagBefore;
    std::function<void(const std::string&, FileCalls&)> run;
  } cases[] = {
      {"writing over none", false,
       [&](const std::string& p, FileCalls& c) {
         WriteReturnFlag(p, killed, {c, {}});
       }},
      {"writing over an old one", true,
       [&](const std::string& p, FileCalls& c) {
         WriteReturnFlag(p, killed, {c, {}});
       }},
      {"taking it", true,
       [&](const std::string& p, FileCalls& c) {
         TakeReturnFlag(p, killed, {c, {}});
       }},
  };
  for (const Case& c : cases) {
    int n = 1;
    for (;; ++n) {
      SCOPED_TRACE(std::string(c.what) + ", killed at call " + std::to_string(n));
      doorkit::testing::TempDir dir;
      const std::string path = ReturnFlagPath(dir.path, "1");
      if (c.flagBefore) WriteReturnFlag(path, before, kFiles);
      const pid_t pid = ::fork();
      if (pid == 0) {
        testing::FakeFileCalls calls;
        calls.killAtCall = n;
        try {
          c.run(path, calls);
        } catch (...) {
        }
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      if (std::filesystem::exists(path)) {
        const std::string left = Slurp(path);
        EXPECT_TRUE(left.empty() || left == ReturnFlagText(before) ||
                    left == ReturnFlagText(killed))
            << left;
      }
      EXPECT_FALSE(TakeReturnFlag(path, next, kFiles));
      EXPECT_TRUE(std::filesystem::is_empty(dir.path));
      if (!WIFSIGNALED(status)) break;
    }
    EXPECT_GT(n, 3) << c.what;
  }
}

}  // namespace
}  // namespace game
