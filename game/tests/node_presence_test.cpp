#include "game/node_presence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "doorkit/testing/temp_dir.h"
#include "game/byte_codec.h"
#include "game/testing/fake_file_calls.h"
#include "game/testing/real_files.h"

namespace game {
namespace {

using doorkit::testing::Slurp;
using doorkit::testing::Spit;
using doorkit::testing::TempDir;

const FileAccess kFiles = testing::RealFiles();

std::string Records(std::initializer_list<WhoRecord> records) {
  std::string out;
  for (const WhoRecord& r : records) {
    auto b = EncodeWho(r);
    out.append(b.begin(), b.end());
  }
  return out;
}

// A child process that claims `node` and then waits to be killed; returns once
// the claim is made.
pid_t ClaimingChild(const std::string& dir, const std::string& node, bool execAfter) {
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    auto p = NodePresence::Claim(dir, node, -1, RealFileCalls());
    if (!p) ::_exit(3);
    if (execAfter) p->KeepAcrossExec(true);
    (void)!::write(ready[1], "x", 1);
    if (execAfter) {
      ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
      ::_exit(4);
    }
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  EXPECT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  return pid;
}

// Until the child runs the program it exec'd.
void WaitForExec(pid_t pid) {
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  char target[256];
  for (int i = 0; i < 5000; ++i) {
    const ssize_t n = ::readlink(exe.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string_view(target, n).ends_with("/sleep")) return;
    ::usleep(1000);
  }
  ADD_FAILURE() << "the child never ran sleep";
}

void Kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST(NodePresenceTest, ClaimHoldsTheNodeUntilReleased) {
  TempDir dir;
  EXPECT_EQ(NodePresenceOf(dir.path, "1", RealFileCalls()), Presence::kUnknown);  // never claimed
  {
    auto claim = NodePresence::Claim(dir.path, "1", -1, RealFileCalls());
    ASSERT_TRUE(claim);
    EXPECT_EQ(NodePresenceOf(dir.path, "1   ", RealFileCalls()), Presence::kLive);
    // One live call a node, within one process too.
    EXPECT_FALSE(NodePresence::Claim(dir.path, "1", -1, RealFileCalls()));
    EXPECT_TRUE(NodePresence::Claim(dir.path, "2", -1, RealFileCalls()));
  }
  EXPECT_EQ(NodePresenceOf(dir.path, "1", RealFileCalls()), Presence::kGone);
  EXPECT_TRUE(NodePresence::Claim(dir.path, "1", -1, RealFileCalls()));
}

TEST(NodePresenceTest, NodeTextsThatNameNoFileAreUnknown) {
  TempDir dir;
  for (const char* text : {"", "    ", "../x", "a/b", "..", "a\x01"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(NodePresenceOf(dir.path, text, RealFileCalls()), Presence::kUnknown);
  }
}

TEST(NodePresenceTest, KilledProcessFreesItsNode) {
  TempDir dir;
  for (bool execAfter : {false, true}) {
    SCOPED_TRACE(execAfter ? "after exec" : "no exec");
    const pid_t child = ClaimingChild(dir.path, "7", execAfter);
    // An exec'd program keeps the claim with nothing of its own doing.
    if (execAfter) WaitForExec(child);
    EXPECT_EQ(NodePresenceOf(dir.path, "7", RealFileCalls()), Presence::kLive);
    EXPECT_FALSE(NodePresence::Claim(dir.path, "7", -1, RealFileCalls()));
    Kill(child);
    EXPECT_EQ(NodePresenceOf(dir.path, "7", RealFileCalls()), Presence::kGone);
  }
}

// What a program finds after the other door program exec'd into it: the claim's
// descriptor open and locked, not closed on exec. It is taken over, never left
// for a second claim that would refuse this very call.
TEST(NodePresenceTest, ClaimTakesOverTheHandedDescriptorOfItsOwnNodeOnly) {
  TempDir dir;
  auto lockedOn = [&](const char* node) {
    const int fd = ::open(PresencePath(dir.path, node).c_str(), O_RDWR | O_CREAT, 0644);
    struct flock l {};
    l.l_type = F_WRLCK;
    EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &l), 0);
    return fd;
  };
  const int inherited = lockedOn("3");
  auto claim = NodePresence::Claim(dir.path, "3", inherited, RealFileCalls());
  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->fd(), inherited);
  EXPECT_NE(::fcntl(inherited, F_GETFD) & FD_CLOEXEC, 0);  // no further exec keeps it
  claim.reset();
  EXPECT_EQ(NodePresenceOf(dir.path, "3", RealFileCalls()), Presence::kGone);

  // A handed number that holds another node, or nothing, is not this claim.
  const int other = lockedOn("4");
  for (int handed : {other, 999, -1}) {
    SCOPED_TRACE(handed);
    auto fresh = NodePresence::Claim(dir.path, "3", handed, RealFileCalls());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->fd(), handed);
  }
  EXPECT_EQ(NodePresenceOf(dir.path, "4", RealFileCalls()), Presence::kLive);
  ::close(other);
}

TEST(NodePresenceTest, CleanMarksOnlyDeadNodesLeft) {
  TempDir dir;
  const std::string whoPath = dir.path + "who.on";
  Spit(whoPath, Records({{"1", "Ann", "Main Menu", "12-31-2026", 100},
                         {"2", "Bob", "In Game  3", "12-31-2026", 100},
                         {"3", "Cid", "Main Menu", "12-31-2026", 100},
                         {"2", "Bob", "Main Menu", "12-31-2026", 100}}));
  auto live = NodePresence::Claim(dir.path, "1", -1, RealFileCalls());
  ASSERT_TRUE(live);
  NodePresence::Claim(dir.path, "2", -1, RealFileCalls());  // released at once: its door is gone
  WhoFile who(whoPath, "1", kFiles);

  EXPECT_EQ(CleanDeadNodes(who, dir.path), 2);
  const std::vector<WhoRecord> after = who.ReadAll();
  ASSERT_EQ(after.size(), 4u);
  const char* names[] = {"Ann", "Waiting", "Cid", "Waiting"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Unpadded(after[i].name), names[i]) << i;
  EXPECT_EQ(Unpadded(after[1].location), "In Game  3");  // the other fields stay
  EXPECT_EQ(CleanDeadNodes(who, dir.path), 0);
}

// A liveness test that cannot be made never hides a caller.
TEST(NodePresenceTest, AnUnanswerableTestCountsAsLive) {
  TempDir dir;
  NodePresence::Claim(dir.path, "2", -1, RealFileCalls());
  testing::FakeFileCalls calls;
  calls.refuseLocks = 1;
  EXPECT_EQ(NodePresenceOf(dir.path, "2", calls), Presence::kLive);
  EXPECT_EQ(NodePresenceOf(dir.path, "2", calls), Presence::kGone);
}

}  // namespace
}  // namespace game
