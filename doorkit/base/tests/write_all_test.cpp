/*
 * Checks WriteAll on real pipes, for complete delivery and for failures with their errno.
 */
#include "doorkit/base/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace doorkit {
namespace {

// More than a pipe holds, so the writer is made to wait and go on in pieces.
TEST(WriteAll, EveryByteArrivesThroughAPipeThatTakesThemInPieces) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string bytes(1 << 20, '\0');
  // The i / 251 term shifts the 256-byte repeat of i * 7, so lost or swapped pieces show up.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  std::string got;
  // The reader must run before the write starts, or the full pipe would block WriteAll forever.
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
      got.append(buf, static_cast<size_t>(n));
  });
  EXPECT_TRUE(WriteAll(fds[1], bytes));
  ::close(fds[1]);
  // The reader ends only because the write end is closed above; got may be read after this join.
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(got, bytes);
}

TEST(WriteAll, AFullPipeThatWillNotWaitIsAFailure) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
  EXPECT_FALSE(WriteAll(fds[1], std::string(1 << 20, 'x')));
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_FALSE(WriteAll(-1, "x"));
  EXPECT_EQ(errno, EBADF);
  // With nothing to write, even a bad descriptor is a success.
  EXPECT_TRUE(WriteAll(-1, ""));
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace doorkit
