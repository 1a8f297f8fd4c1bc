// The file calls the shared-file helper makes, one method per system call with
// that call's result and errno: the real calls, or a fake a test hands in to
// refuse a lock, fail a write or cut it short.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace game {

class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode) = 0;
  // mkstemp, the descriptor closed on exec.
  virtual int MakeTemp(char* pattern) = 0;
  virtual ssize_t Pread(int fd, void* buf, size_t count, off_t offset) = 0;
  virtual ssize_t Pwrite(int fd, const void* buf, size_t count, off_t offset) = 0;
  // fcntl with F_OFD_SETLK or F_OFD_SETLKW.
  virtual int Lock(int fd, int command, struct flock& lock) = 0;
  virtual int Fstat(int fd, struct stat& st) = 0;
  virtual int Stat(const char* path, struct stat& st) = 0;
  virtual int Ftruncate(int fd, off_t length) = 0;
  virtual int Fchmod(int fd, mode_t mode) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Rename(const char* from, const char* to) = 0;
  virtual int Unlink(const char* path) = 0;
  virtual int Close(int fd) = 0;
};

// The system's own calls (no state of their own: one for the whole program).
FileCalls& RealFileCalls();

}  // namespace game
