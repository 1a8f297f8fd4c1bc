/*
 * Runs a file watch against real files in a temporary directory. Add names a file, Collect takes
 * in what has happened since the last call and tells whether a watched file changed, and
 * TakeChange reports one file's change and clears it. WaitFd is polled alongside, since a wait has
 * to wake exactly when there is something to collect.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "doorkit/platform/file_watch.h"
#include "doorkit/testing/temp_dir.h"

namespace doorkit {
namespace {

using doorkit::testing::Spit;
using doorkit::testing::TempDir;

// The zero timeout makes this a snapshot: it tells whether a wait would wake now and never sleeps.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

const char* NoEnv(const char*) { return nullptr; }

TEST(FileWatch, SeesWritesCreationAndRenameButNotAReadersClose) {
  TempDir dir;
  auto watch = MakeFileWatch(NoEnv);
  const std::string games = dir.path + "quintara.dat";
  const std::string message = dir.path + "1node.msg";
  ASSERT_TRUE(watch->Add(games));
  ASSERT_TRUE(watch->Add(message));
  Spit(games, "old");
  ASSERT_TRUE(watch->Collect());
  // Uses up the change of the first write, which would otherwise still be there for the checks
  // below.
  watch->TakeChange(games);
  EXPECT_FALSE(watch->Collect());

  // Every node opens the file for writing; one that only reads wakes nobody.
  int fd = open(games.c_str(), O_RDWR);
  char buf[3];
  ASSERT_EQ(pread(fd, buf, 3, 0), 3);
  close(fd);
  Spit(dir.path + "who.on", "x");
  EXPECT_FALSE(watch->Collect());
  EXPECT_FALSE(watch->TakeChange(games));

  fd = open(games.c_str(), O_RDWR);
  ASSERT_EQ(pwrite(fd, "new", 3, 0), 3);
  // The descriptor is still open, so the write itself has to wake the wait, not the close.
  ASSERT_TRUE(Readable(watch->WaitFd()));
  EXPECT_TRUE(watch->Collect());
  close(fd);
  EXPECT_TRUE(watch->TakeChange(games));
  EXPECT_FALSE(watch->TakeChange(games));
  EXPECT_FALSE(watch->TakeChange(message));

  // A message file that appears; a file renamed over the game file.
  Spit(message, "\"hi\"\r\n");
  Spit(dir.path + "tmp", "whole");
  ASSERT_EQ(rename((dir.path + "tmp").c_str(), games.c_str()), 0);
  EXPECT_TRUE(watch->Collect());
  EXPECT_TRUE(watch->TakeChange(message));
  EXPECT_TRUE(watch->TakeChange(games));
  EXPECT_FALSE(Readable(watch->WaitFd()));
}

TEST(FileWatch, SwitchedOffSeesNothing) {
  TempDir dir;
  auto watch = MakeFileWatch([](const char* name) -> const char* {
    return std::strcmp(name, "QUINTARA_NO_INOTIFY") == 0 ? "1" : nullptr;
  });
  EXPECT_FALSE(watch->Add(dir.path + "quintara.dat"));
  // poll() skips a descriptor of -1, so a wait can include it unconditionally.
  EXPECT_EQ(watch->WaitFd(), -1);
  Spit(dir.path + "quintara.dat", "x");
  EXPECT_FALSE(watch->Collect());
  EXPECT_FALSE(watch->TakeChange(dir.path + "quintara.dat"));
}

}  // namespace
}  // namespace doorkit
