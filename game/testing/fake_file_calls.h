// The real file calls with faults a test sets up: locks found taken, writes
// failing on a full disk or cut short, device errors. Each count is used up by
// the calls it hits, the shared-file helper's own undo included.
#pragma once

#include "game/file_calls.h"

namespace game::testing {

class FakeFileCalls : public FileCalls {
 public:
  int Open(const char* path, int flags, mode_t mode) override;
  int MakeTemp(char* pattern) override;
  ssize_t Pread(int fd, void* buf, size_t count, off_t offset) override;
  ssize_t Pwrite(int fd, const void* buf, size_t count, off_t offset) override;
  int Lock(int fd, int command, struct flock& lock) override;
  int Fstat(int fd, struct stat& st) override;
  int Stat(const char* path, struct stat& st) override;
  int Ftruncate(int fd, off_t length) override;
  int Fchmod(int fd, mode_t mode) override;
  int Fsync(int fd) override;
  int Rename(const char* from, const char* to) override;
  int Unlink(const char* path) override;
  int Close(int fd) override;

  // The next locks are held by another: a try finds it taken, a wait is
  // interrupted (as by a signal); the holder lets go once these are used up.
  int refuseLocks = 0;
  int failWrites = 0;   // the next writes fail with ENOSPC
  int shortWrites = 0;  // the next writes write half their bytes, the one after fails
  int ioErrors = 0;     // the next reads or writes fail with EIO
  // The process kills itself (SIGKILL) before its `killAtCall`-th call (1 the
  // first; 0 never): a test in a child process ends a program at every point.
  int killAtCall = 0;
  int callsMade = 0;

 private:
  void Count();
};

}  // namespace game::testing
