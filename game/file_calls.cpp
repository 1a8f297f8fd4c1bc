/*
 * Passes each call straight to the system and hands back its result with errno untouched. Nothing
 * is retried or reported here, so an interrupted call or a short write reaches the caller as it
 * happened.
 */
#include "game/file_calls.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace game {

namespace {

class SystemFileCalls final : public FileCalls {
 public:
  int Open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  // `pattern` is overwritten with the name chosen, so it must be a writable buffer ending in
  // XXXXXX.
  int MakeTemp(char* pattern) override { return ::mkostemp(pattern, O_CLOEXEC); }
  ssize_t Pread(int fd, void* buf, size_t count, off_t offset) override {
    return ::pread(fd, buf, count, offset);
  }
  ssize_t Pwrite(int fd, const void* buf, size_t count, off_t offset) override {
    return ::pwrite(fd, buf, count, offset);
  }
  int Lock(int fd, int command, struct flock& lock) override { return ::fcntl(fd, command, &lock); }
  int Fstat(int fd, struct stat& st) override { return ::fstat(fd, &st); }
  int Stat(const char* path, struct stat& st) override { return ::stat(path, &st); }
  int Ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int Fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int Fsync(int fd) override { return ::fsync(fd); }
  int Rename(const char* from, const char* to) override { return ::rename(from, to); }
  int Unlink(const char* path) override { return ::unlink(path); }
  int Close(int fd) override { return ::close(fd); }
};

}  // namespace

FileCalls& RealFileCalls() {
  // Built on the first call, so it is ready even for code that runs before main.
  static SystemFileCalls calls;
  return calls;
}

}  // namespace game
