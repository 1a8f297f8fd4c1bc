// The one place that opens the files the nodes share: open, lock, retry, verify,
// whole-record I/O, and telling a refused lock apart from a real I/O error.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <utility>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/file_calls.h"

namespace game {

// The program's say while a sequence waits for a lock another node holds: called
// (with 0 ticks) when the lock is found taken, before the wait in the kernel, and
// again whenever a signal interrupts that wait. A program ends the call there
// when its caller hung up (nothing of the sequence has been done yet); returning
// goes on waiting.
using RetryPause = std::function<void(int ticks)>;

// What every user of the shared files is handed: the calls each file operation
// goes through (the system's own, or a test's fake that fills the disk or kills
// the program at the n-th call) and the program's say while a lock is waited for.
struct FileAccess {
  FileCalls& calls;
  RetryPause pause;
};

// A real I/O failure (not a refused lock); the sequence's changes were undone.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class OpenMode { kMayCreate, kMustExist };

// An open, locked file for the length of one access sequence.
class LockedFile {
 public:
  bool Existed() const { return existed_; }  // before this sequence's open
  int64_t Size() const;
  // Length / recordLen to the nearest whole number, halves to even.
  int64_t RecordCount(int recordLen) const;
  // Record n (1-based) into out; false when it lies (even partly) past the end.
  bool ReadRecord(int64_t n, std::span<uint8_t> out) const;
  // Record n in place; n = RecordCount + 1 appends at the rounded count. On a
  // failure the file is truncated back to its old length and FileError thrown.
  void WriteRecord(int64_t n, std::span<const uint8_t> bytes);
  void AppendRecord(std::span<const uint8_t> bytes);
  // The whole file in one read.
  std::string ReadAll() const;
  // Replaces the whole content: a temporary file renamed over the path while the
  // lock is held, so that a reader, or whoever finds the file after this program
  // was killed, sees the old content or the new, never a part. The waiters queued
  // on the old file find it unlinked (the identity check) and open the new one.
  // It is the sequence's last use of the file: the descriptor still names the
  // old one, and any further read or write fails.
  void ReplaceAll(std::string_view bytes);
  // Appends at the current end (text files).
  void AppendText(std::string_view bytes);
  // Unlinks the file while its lock is still held.
  void Delete();

  int fd() const { return fd_; }

 private:
  friend bool WithLockedFile(const FileAccess&, const std::string&, OpenMode,
                             const std::function<void(LockedFile&)>&);
  // What the sequence changed, so that a failed write or an abandoned sequence
  // leaves the file as it was found.
  struct Journal {
    int64_t originalSize = -1;
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> saved;  // offset, old bytes
  };
  void Remember(int64_t offset, size_t length);
  void Put(int64_t offset, std::span<const uint8_t> bytes);
  void Undo() noexcept;

  void CheckNotReplaced() const;

  FileCalls* calls_ = nullptr;
  int fd_ = -1;
  bool existed_ = false;
  bool replaced_ = false;
  std::string path_;
  Journal journal_;
};

// Runs `body` on the file opened and locked: an OFD write lock on the whole file,
// waited for in the kernel when another holds it (F_OFD_SETLKW: waiters are
// served in turn, nobody is starved) without limit, the identity checked after
// locking, EIO restarting the whole sequence.
//
// Waiting in the kernel makes the order of locks held together matter: a body
// that takes a second file's lock takes them in this order only, so that two
// nodes can never wait for each other: quintara.dat, then quintara.sco, then
// hofsco.dat; who.on is held with nothing but inside quintara.dat, by the door
// that marks dead nodes as left (node message files are never held with another). The file is
// closed (and the close checked) before returning. With kMustExist and no file: returns false and
// runs nothing.
//
// Every call on the file goes through `files.calls`; a wait asks `files.pause`.
bool WithLockedFile(const FileAccess& files, const std::string& path, OpenMode mode,
                    const std::function<void(LockedFile&)>& body);

// Writes a file that others read without the lock: a temporary file of our own
// naming ("<name>.qtmp.XXXXXX", made with O_EXCL) in the same directory, renamed
// over `path`. A link at `path` is replaced, never written through.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes, FileCalls& calls);
// A name ReplaceFileAtomically gives its temporary files.
bool IsTemporaryName(std::string_view name);
// Removes, from `dir`, the temporary files of that naming last changed more than
// `olderThanSeconds` ago (left by a program killed mid-write); returns how many.
int RemoveStaleTemporaries(const std::string& dir, int64_t olderThanSeconds);
// Removes every temporary file of that naming that was made for one of `paths`,
// whatever its age: for files only a holder of a lock writes, while it is held.
void RemoveTemporariesOf(const std::vector<std::string>& paths);
bool AnyTemporariesOf(const std::vector<std::string>& paths);

// Whether a read looks through a link: only files the sysop installs and the
// door never writes (board1.dat) may be links.
enum class Links { kRefuse, kFollow };

// Reads a whole file without a lock (hofsco.dat and the like); false when it does
// not exist; FileError when it cannot be read, or is a link that is refused.
bool ReadFileShared(const std::string& path, std::string& out, FileCalls& calls,
                    Links links = Links::kRefuse);

// Nearest whole number of length / recordLen, halves to even.
int64_t RoundedRecordCount(int64_t length, int recordLen);

// Record i (0-based) of a file read whole, when all of it lies inside: a pass
// over a file is one ReadAll and the records decoded from memory.
template <size_t N>
bool WholeRecordAt(std::string_view file, size_t i, std::array<uint8_t, N>& out) {
  if (file.size() / N <= i) return false;
  std::memcpy(out.data(), file.data() + i * N, N);
  return true;
}

}  // namespace game
