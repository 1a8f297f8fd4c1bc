/*
 * Checks who may reach a door's watch socket and how the socket file is made, found, replaced and
 * removed. Each socket test works on real files in its own temporary directory: Listen makes the
 * file and returns a descriptor, Connect reaches it from the same process, and RemoveOwn deletes
 * it. Closing the descriptor and deleting the file are separate steps, which lets a test play a
 * door that died.
 */
#include "doorkit/platform/watch_socket.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "doorkit/testing/temp_dir.h"

namespace doorkit::watch {
namespace {

// Root may watch another user's door, but a door run by root admits root alone: peer 65534 on door
// 0 is refused.
TEST(PeerAllowed, OnlyTheDoorsUserAndRoot) {
  struct {
    uid_t peer, door;
    bool allowed;
  } cases[] = {
      {1000, 1000, true}, {0, 1000, true}, {0, 0, true}, {1001, 1000, false}, {65534, 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(PeerAllowed(c.peer, c.door), c.allowed) << c.peer << " on " << c.door;
  }
}

TEST(SocketPlace, MakesASocketOnlyItsUserMayOpenAndFindsItsPeer) {
  testing::TempDir dir;
  SocketPlace place(dir.path, SocketName("1"));
  std::string error;
  const int listener = place.Listen(&error);
  ASSERT_GE(listener, 0) << error;
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link to a socket would not pass.
  ASSERT_EQ(lstat((dir.path + "1watch.sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(SocketNodes(dir.path), std::vector<std::string>{"1"});

  // No accept is needed: the kernel completes a local connection once it is in the listener's
  // queue.
  const int client = place.Connect();
  ASSERT_GE(client, 0);
  EXPECT_EQ(PeerUid(client), geteuid());
  close(client);
  close(listener);
  place.RemoveOwn();
  EXPECT_FALSE(place.Present());
}

// A door killed without its clean-up leaves its socket; the next door of the node
// takes the place. A live door's socket, or a file that is no socket, stays.
TEST(SocketPlace, ReplacesADeadDoorsSocketOnlyAndNeverAFile) {
  testing::TempDir dir;
  {
    SocketPlace dead(dir.path, SocketName("2"));
    std::string error;
    const int fd = dead.Listen(&error);
    ASSERT_GE(fd, 0) << error;
    close(fd);  // died: the socket file stays
  }
  SocketPlace next(dir.path, SocketName("2"));
  ASSERT_TRUE(next.Present());
  std::string error;
  const int live = next.Listen(&error);
  ASSERT_GE(live, 0) << error;

  SocketPlace twice(dir.path, SocketName("2"));
  EXPECT_LT(twice.Listen(&error), 0);
  EXPECT_NE(error.find("another door"), std::string::npos) << error;
  // The refused Listen must leave the live door's file where it is.
  EXPECT_TRUE(next.Present());
  close(live);

  testing::Spit(dir.path + "3watch.sock", "not a socket");
  SocketPlace file(dir.path, SocketName("3"));
  EXPECT_LT(file.Listen(&error), 0);
  EXPECT_EQ(testing::Slurp(dir.path + "3watch.sock"), "not a socket");
}

// sun_path holds 108 bytes: a door directory deeper than that still gets its socket.
TEST(SocketPlace, WorksInADirectoryDeeperThanASocketAddress) {
  testing::TempDir dir;
  std::string deep = dir.path;
  while (deep.size() < 200) deep += "a-rather-long-directory-name/";
  std::filesystem::create_directories(deep);
  SocketPlace place(deep, SocketName("1"));
  std::string error;
  const int listener = place.Listen(&error);
  ASSERT_GE(listener, 0) << error;
  EXPECT_TRUE(std::filesystem::is_socket(deep + "1watch.sock"));
  // A second object built from the same directory and name must find the socket by itself, without
  // the listener's state.
  SocketPlace other(deep, SocketName("1"));
  const int client = other.Connect();
  EXPECT_GE(client, 0) << std::strerror(errno);
  if (client >= 0) close(client);
  close(listener);
  place.RemoveOwn();
  EXPECT_FALSE(std::filesystem::exists(deep + "1watch.sock"));
}

}  // namespace
}  // namespace doorkit::watch
