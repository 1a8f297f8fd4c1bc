#include "game/testing/fake_file_calls.h"

#include <cerrno>

namespace game::testing {

namespace {
FileCalls& Real() { return RealFileCalls(); }
}  // namespace

int FakeFileCalls::Open(const char* path, int flags, mode_t mode) {
  return Real().Open(path, flags, mode);
}

int FakeFileCalls::MakeTemp(char* pattern) { return Real().MakeTemp(pattern); }

ssize_t FakeFileCalls::Pread(int fd, void* buf, size_t count, off_t offset) {
  if (ioErrors > 0) {
    --ioErrors;
    errno = EIO;
    return -1;
  }
  return Real().Pread(fd, buf, count, offset);
}

ssize_t FakeFileCalls::Pwrite(int fd, const void* buf, size_t count, off_t offset) {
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
  if (refuseLocks > 0) {
    --refuseLocks;
    errno = command == F_OFD_SETLKW ? EINTR : EAGAIN;
    return -1;
  }
  return Real().Lock(fd, command, lock);
}

int FakeFileCalls::Fstat(int fd, struct stat& st) { return Real().Fstat(fd, st); }
int FakeFileCalls::Stat(const char* path, struct stat& st) { return Real().Stat(path, st); }
int FakeFileCalls::Ftruncate(int fd, off_t length) { return Real().Ftruncate(fd, length); }
int FakeFileCalls::Fchmod(int fd, mode_t mode) { return Real().Fchmod(fd, mode); }
int FakeFileCalls::Fsync(int fd) { return Real().Fsync(fd); }
int FakeFileCalls::Rename(const char* from, const char* to) { return Real().Rename(from, to); }
int FakeFileCalls::Unlink(const char* path) { return Real().Unlink(path); }
int FakeFileCalls::Close(int fd) { return Real().Close(fd); }

}  // namespace game::testing
