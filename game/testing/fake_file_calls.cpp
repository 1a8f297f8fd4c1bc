/*
 * Passes each file call to the real implementation after counting it, so a test still works on
 * actual files. Pread, Pwrite and Lock look at their fault counters first: a hit takes one off the
 * counter, sets errno and returns -1 as the system call would, except that a short write stores
 * half.
 */
#include "game/testing/fake_file_calls.h"

#include <signal.h>

#include <cerrno>

namespace game::testing {

namespace {
FileCalls& Real() { return RealFileCalls(); }
}  // namespace

void FakeFileCalls::Count() {
  // Counting comes before the call, so a kill at call 3 leaves calls 1 and 2 done and the third
  // not begun. The first call compares as 1, so a killAtCall of 0 never matches.
  if (++callsMade == killAtCall) raise(SIGKILL);
}

int FakeFileCalls::Open(const char* path, int flags, mode_t mode) {
  Count();
  return Real().Open(path, flags, mode);
}

int FakeFileCalls::MakeTemp(char* pattern) {
  Count();
  return Real().MakeTemp(pattern);
}

ssize_t FakeFileCalls::Pread(int fd, void* buf, size_t count, off_t offset) {
  Count();
  if (ioErrors > 0) {
    --ioErrors;
    errno = EIO;
    return -1;
  }
  return Real().Pread(fd, buf, count, offset);
}

ssize_t FakeFileCalls::Pwrite(int fd, const void* buf, size_t count, off_t offset) {
  Count();
  if (ioErrors > 0) {
    --ioErrors;
    errno = EIO;
    return -1;
  }
  if (failWrites > 0) {
    --failWrites;
    errno = ENOSPC;
    return -1;
  }
  if (shortWrites > 0) {
    --shortWrites;
    // Of 10 bytes, 5 are written and the next write fails; half of a single byte is nothing, so
    // that write fails at once.
    if (count >= 2) {
      ++failWrites;  // the disk is full after the first half
      return Real().Pwrite(fd, buf, count / 2, offset);
    }
    errno = ENOSPC;
    return -1;
  }
  return Real().Pwrite(fd, buf, count, offset);
}

int FakeFileCalls::Lock(int fd, int command, struct flock& lock) {
  Count();
  if (refuseLocks > 0) {
    --refuseLocks;
    errno = command == F_OFD_SETLKW ? EINTR : EAGAIN;
    return -1;
  }
  return Real().Lock(fd, command, lock);
}

int FakeFileCalls::Fstat(int fd, struct stat& st) {
  Count();
  return Real().Fstat(fd, st);
}
int FakeFileCalls::Stat(const char* path, struct stat& st) {
  Count();
  return Real().Stat(path, st);
}
int FakeFileCalls::Ftruncate(int fd, off_t length) {
  Count();
  return Real().Ftruncate(fd, length);
}
int FakeFileCalls::Fchmod(int fd, mode_t mode) {
  Count();
  return Real().Fchmod(fd, mode);
}
int FakeFileCalls::Fsync(int fd) {
  Count();
  return Real().Fsync(fd);
}
int FakeFileCalls::Rename(const char* from, const char* to) {
  Count();
  return Real().Rename(from, to);
}
int FakeFileCalls::Unlink(const char* path) {
  Count();
  return Real().Unlink(path);
}
int FakeFileCalls::Close(int fd) {
  Count();
  return Real().Close(fd);
}

}  // namespace game::testing
