#include "game/shared_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace game {

namespace {

// A device error: the whole sequence is abandoned and started again from the open.
struct IoRestart {};

// How many times a sequence is restarted after EIO before giving up.
constexpr int kMaxRestarts = 5;

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw FileError(what + " " + path + ": " + std::strerror(err));
}

// Turns an errno from a read or write into the sequence's reaction.
[[noreturn]] void IoFailure(const std::string& what, const std::string& path, int err) {
  if (err == EIO) throw IoRestart{};
  Fail(what, path, err);
}

// Reads exactly out.size() bytes at `offset`, or fewer only at the end of the file.
// Returns the count read, -1 with errno on an error.
ssize_t ReadAt(FileCalls& calls, int fd, std::span<uint8_t> out, int64_t offset) {
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = calls.Pread(fd, out.data() + done, out.size() - done, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Writes all of `bytes` at `offset`; false with errno set otherwise (a write that
// makes no progress counts as a full disk).
bool WriteAt(FileCalls& calls, int fd, std::span<const uint8_t> bytes, int64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = calls.Pwrite(fd, bytes.data() + done, bytes.size() - done, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int64_t FdSize(FileCalls& calls, int fd, const std::string& path) {
  struct stat st {};
  if (calls.Fstat(fd, st) != 0) IoFailure("cannot stat", path, errno);
  return st.st_size;
}

// close() whose failure is reported, never retried (the descriptor is gone either way).
int CloseFd(FileCalls& calls, int fd) {
  if (calls.Close(fd) != 0) return errno;
  return 0;
}

}  // namespace

int64_t RoundedRecordCount(int64_t length, int recordLen) {
  if (length <= 0 || recordLen <= 0) return 0;
  const int64_t whole = length / recordLen;
  const int64_t rest = length % recordLen;
  if (2 * rest > recordLen) return whole + 1;
  if (2 * rest == recordLen) return whole + (whole & 1);
  return whole;
}

int64_t LockedFile::Size() const {
  CheckNotReplaced();
  return FdSize(*calls_, fd_, path_);
}

int64_t LockedFile::RecordCount(int recordLen) const {
  return RoundedRecordCount(Size(), recordLen);
}

bool LockedFile::ReadRecord(int64_t n, std::span<uint8_t> out) const {
  if (n < 1 || out.empty()) return false;
  // Whole records only: record n ends at n x size, which must lie within the file.
  if (n > Size() / static_cast<int64_t>(out.size())) return false;
  const int64_t offset = (n - 1) * static_cast<int64_t>(out.size());
  ssize_t got = ReadAt(*calls_, fd_, out, offset);
  if (got < 0) IoFailure("cannot read", path_, errno);
  return got == static_cast<ssize_t>(out.size());
}

void LockedFile::Remember(int64_t offset, size_t length) {
  const int64_t size = Size();
  if (journal_.originalSize < 0) journal_.originalSize = size;
  if (offset >= size) return;  // nothing old there: the truncation undoes it
  std::vector<uint8_t> old(static_cast<size_t>(std::min<int64_t>(length, size - offset)));
  ssize_t got = ReadAt(*calls_, fd_, old, offset);
  if (got < 0) IoFailure("cannot read", path_, errno);
  old.resize(static_cast<size_t>(got));
  journal_.saved.emplace_back(offset, std::move(old));
}

void LockedFile::Undo() noexcept {
  if (journal_.originalSize < 0) return;
  // Newest first, so that bytes written twice end with their first value.
  for (auto it = journal_.saved.rbegin(); it != journal_.saved.rend(); ++it) {
    WriteAt(*calls_, fd_, it->second, it->first);
  }
  while (calls_->Ftruncate(fd_, journal_.originalSize) != 0 && errno == EINTR) {
  }
  journal_ = Journal{};
}

void LockedFile::Put(int64_t offset, std::span<const uint8_t> bytes) {
  Remember(offset, bytes.size());
  if (!WriteAt(*calls_, fd_, bytes, offset)) {
    const int err = errno;
    Undo();
    IoFailure("cannot write", path_, err);
  }
}

void LockedFile::WriteRecord(int64_t n, std::span<const uint8_t> bytes) {
  const int len = static_cast<int>(bytes.size());
  const int64_t count = RecordCount(len);
  if (n < 1 || n > count + 1) {
    throw FileError("record " + std::to_string(n) + " out of range in " + path_);
  }
  Put((n - 1) * len, bytes);
}

void LockedFile::AppendRecord(std::span<const uint8_t> bytes) {
  WriteRecord(RecordCount(static_cast<int>(bytes.size())) + 1, bytes);
}

std::string LockedFile::ReadAll() const {
  const int64_t size = Size();
  std::string out(static_cast<size_t>(size), '\0');
  std::span<uint8_t> view(reinterpret_cast<uint8_t*>(out.data()), out.size());
  ssize_t got = ReadAt(*calls_, fd_, view, 0);
  if (got < 0) IoFailure("cannot read", path_, errno);
  out.resize(static_cast<size_t>(got));
  return out;
}

void LockedFile::ReplaceAll(std::string_view bytes) {
  CheckNotReplaced();
  // Only a holder of this lock makes temporary files of this path: one that is
  // there is a killed holder's.
  RemoveTemporariesOf({path_});
  ReplaceFileAtomically(path_, bytes, *calls_);
  replaced_ = true;
}

void LockedFile::CheckNotReplaced() const {
  if (replaced_) throw FileError(path_ + " was used after it was replaced");
}

void LockedFile::AppendText(std::string_view bytes) {
  std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  Put(Size(), view);
}

void LockedFile::Delete() {
  CheckNotReplaced();
  // A killed holder's replacement, never renamed, would stay for good otherwise.
  RemoveTemporariesOf({path_});
  if (calls_->Unlink(path_.c_str()) != 0 && errno != ENOENT) Fail("cannot delete", path_, errno);
}

namespace {

enum class Opened { kOk, kMissing };

// A link in the door directory is never followed: whoever can make one there
// would otherwise have the door write, truncate or show a file elsewhere.
[[noreturn]] void FailOpen(const char* what, const std::string& path, int err) {
  if (err == ELOOP) throw FileError(path + " is a symbolic link; the door does not follow links");
  Fail(what, path, err);
}

// One open of the sequence's step 1; `existed` tells whether the file was there.
Opened OpenOnce(FileCalls& calls, const std::string& path, OpenMode mode, int& fd, bool& existed) {
  for (;;) {
    fd = calls.Open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd >= 0) {
      existed = true;
      return Opened::kOk;
    }
    if (errno == EINTR) continue;
    if (errno != ENOENT) FailOpen("cannot open", path, errno);
    if (mode == OpenMode::kMustExist) return Opened::kMissing;
    // O_EXCL tells our own creation apart from one by another node at this moment
    // (and never follows a link either).
    fd = calls.Open(path.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL | O_NOFOLLOW, 0664);
    if (fd >= 0) {
      existed = false;
      return Opened::kOk;
    }
    if (errno == EEXIST || errno == EINTR) continue;
    FailOpen("cannot create", path, errno);
  }
}

// Step 2: the whole-file OFD write lock. When another holds it the program is
// asked first, then the kernel queues us behind the holder; a signal (a hang-up)
// interrupts that wait, and the program is asked again.
void Lock(FileCalls& calls, int fd, const std::string& path, const RetryPause& pause) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far the file grows
  lock.l_pid = 0;
  if (calls.Lock(fd, F_OFD_SETLK, lock) == 0) return;
  if (errno != EAGAIN && errno != EACCES && errno != EINTR) Fail("cannot lock", path, errno);
  for (;;) {
    if (pause) pause(0);
    if (calls.Lock(fd, F_OFD_SETLKW, lock) == 0) return;
    if (errno != EINTR) Fail("cannot lock", path, errno);
  }
}

// Step 3: the descriptor still names the file at `path`.
bool SameFile(FileCalls& calls, int fd, const std::string& path) {
  struct stat mine {
  }, named{};
  if (calls.Fstat(fd, mine) != 0) return false;
  if (calls.Stat(path.c_str(), named) != 0) return false;
  return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino && mine.st_nlink > 0;
}

}  // namespace

bool WithLockedFile(const FileAccess& files, const std::string& path, OpenMode mode,
                    const std::function<void(LockedFile&)>& body) {
  FileCalls& calls = files.calls;
  int restarts = 0;
  for (;;) {
    LockedFile file;
    file.calls_ = &calls;
    file.path_ = path;
    switch (OpenOnce(calls, path, mode, file.fd_, file.existed_)) {
      case Opened::kMissing:
        return false;
      case Opened::kOk:
        break;
    }
    try {
      Lock(calls, file.fd_, path, files.pause);
    } catch (...) {
      CloseFd(calls, file.fd_);  // the program ended the call, or the lock failed
      throw;
    }
    if (!SameFile(calls, file.fd_, path)) {
      CloseFd(calls, file.fd_);  // deleted or replaced while we waited: open the new one
      continue;
    }
    try {
      body(file);
    } catch (const IoRestart&) {
      file.Undo();
      CloseFd(calls, file.fd_);
      if (++restarts > kMaxRestarts) Fail("giving up on", path, EIO);
      continue;
    } catch (...) {
      file.Undo();
      CloseFd(calls, file.fd_);
      throw;
    }
    const int err = CloseFd(calls, file.fd_);
    if (err == 0) return true;
    if (err == EIO && ++restarts <= kMaxRestarts) continue;
    Fail("cannot close", path, err);
  }
}

namespace {

// "<name>.qtmp.XXXXXX": the temporary files of the replace-by-rename writes, made
// (mkstemp: O_EXCL, never an existing file, never through a link) in the
// target's directory so that the rename never crosses file systems.
constexpr std::string_view kTemporaryMark = ".qtmp.";
constexpr size_t kTemporaryRandom = 6;

}  // namespace

void ReplaceFileAtomically(const std::string& path, std::string_view bytes, FileCalls& calls) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string pattern = path + std::string(kTemporaryMark) + std::string(kTemporaryRandom, 'X');
  int fd = calls.MakeTemp(pattern.data());
  if (fd < 0) Fail("cannot create a temporary file for", path, errno);
  auto abandon = [&](const char* what, int err) {
    calls.Close(fd);
    calls.Unlink(pattern.c_str());
    Fail(what, path, err);
  };
  // Readers are other programs of the BBS: keep the old file's mode, else
  // rw-rw-r--. A link in its place is replaced by the rename, never written
  // through.
  struct stat old {};
  const bool regular = calls.Stat(path.c_str(), old) == 0 && S_ISREG(old.st_mode);
  calls.Fchmod(fd, regular ? (old.st_mode & 07777) : 0664);
  std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!WriteAt(calls, fd, view, 0)) abandon("cannot write", errno);
  if (calls.Fsync(fd) != 0) abandon("cannot sync", errno);
  if (calls.Close(fd) != 0) {
    const int err = errno;
    calls.Unlink(pattern.c_str());
    Fail("cannot close", path, err);
  }
  if (calls.Rename(pattern.c_str(), path.c_str()) != 0) {
    const int err = errno;
    calls.Unlink(pattern.c_str());
    Fail("cannot rename over", path, err);
  }
  // The rename itself reaches the disk with the directory.
  int dirFd = calls.Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dirFd >= 0) {
    calls.Fsync(dirFd);
    calls.Close(dirFd);
  }
}

bool IsTemporaryName(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view tail = name.substr(mark + kTemporaryMark.size());
  if (tail.size() != kTemporaryRandom) return false;
  for (char c : tail) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

int RemoveStaleTemporaries(const std::string& dir, int64_t olderThanSeconds) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return 0;
  const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + '/';
  const time_t now = ::time(nullptr);
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    if (!IsTemporaryName(e->d_name)) continue;
    const std::string path = prefix + e->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime <= olderThanSeconds) continue;  // another node's, being written
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

namespace {

// Temporary files made for `paths`; each removed when `remove`. Returns how many
// were found.
int ScanTemporariesOf(const std::vector<std::string>& paths, bool remove) {
  int found = 0;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix =
        (slash == std::string::npos ? path : path.substr(slash + 1)) + std::string(kTemporaryMark);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) continue;
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name(e->d_name);
      if (!name.starts_with(prefix) || !IsTemporaryName(name)) continue;
      const std::string full = dir + "/" + std::string(name);
      struct stat st {};
      if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      ++found;
      if (remove) ::unlink(full.c_str());
    }
    ::closedir(d);
  }
  return found;
}

}  // namespace

void RemoveTemporariesOf(const std::vector<std::string>& paths) { ScanTemporariesOf(paths, true); }

bool AnyTemporariesOf(const std::vector<std::string>& paths) {
  return ScanTemporariesOf(paths, false) > 0;
}

bool ReadFileShared(const std::string& path, std::string& out, FileCalls& calls, Links links) {
  out.clear();
  const int flags = O_RDONLY | O_CLOEXEC | (links == Links::kRefuse ? O_NOFOLLOW : 0);
  int fd;
  do {
    fd = calls.Open(path.c_str(), flags, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ELOOP) FailOpen("cannot open", path, errno);
  if (fd < 0) return false;
  char buf[8192];
  for (;;) {
    ssize_t n = calls.Pread(fd, buf, sizeof buf, static_cast<off_t>(out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      calls.Close(fd);
      Fail("cannot read", path, err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  calls.Close(fd);
  return true;
}

}  // namespace game
