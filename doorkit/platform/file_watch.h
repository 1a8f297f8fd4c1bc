// Changes of named files as they happen, so that a wait can end when another node
// writes a file instead of looking at it again and again.
#pragma once

#include <memory>
#include <string>

namespace doorkit {

class FileWatch {
 public:
  virtual ~FileWatch() = default;
  // Starts watching `path` (it need not exist yet). False when its changes cannot
  // be seen: the program then finds them only by its own periodic checks.
  virtual bool Add(const std::string& path) = 0;
  // Readable when news may be waiting; -1 when nothing can be seen.
  virtual int WaitFd() const = 0;
  // Takes the waiting news without blocking; true when a watched file changed.
  virtual bool Collect() = 0;
  // True once for the changes of `path` collected since the last call.
  virtual bool TakeChange(const std::string& path) = 0;
};

// inotify on the directories of the files. Changes made on another machine (a
// door directory on NFS) raise no event; nor does anything when
// QUINTARA_NO_INOTIFY=1 is set (to measure the doors without it). `getenv` is
// injectable for tests.
std::unique_ptr<FileWatch> MakeFileWatch(const char* (*getenv)(const char*) = nullptr);

}  // namespace doorkit
