// inotify behind FileWatch: one watch per directory, events matched by file name.
#include "doorkit/platform/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace doorkit {

namespace {

// Writes, creations, renames over and deletions: what another program does to a
// shared file. Closing is left out on purpose: every node opens the shared files
// for writing, so closes would wake the readers of a file whenever one of them
// merely read it.
constexpr uint32_t kEvents =
    IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

class NoFileWatch final : public FileWatch {
 public:
  bool Add(const std::string&) override { return false; }
  int WaitFd() const override { return -1; }
  bool Collect() override { return false; }
  bool TakeChange(const std::string&) override { return false; }
};

class InotifyWatch final : public FileWatch {
 public:
  explicit InotifyWatch(int fd) : fd_(fd) {}
  ~InotifyWatch() override { ::close(fd_); }

  bool Add(const std::string& path) override {
    for (const Entry& e : entries_) {
      if (e.path == path) return true;
    }
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? std::string("/")
                                                       : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return false;
    const int wd = inotify_add_watch(fd_, dir.c_str(), kEvents);
    if (wd < 0) return false;
    entries_.push_back({wd, name, path, false});
    return true;
  }

  int WaitFd() const override { return entries_.empty() ? -1 : fd_; }

  bool Collect() override {
    bool any = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        if (ev->mask & IN_Q_OVERFLOW) {
          // Events were lost: any file may have changed.
          for (Entry& e : entries_) e.changed = true;
          any = true;
          continue;
        }
        if (ev->len == 0) continue;
        const char* name = ev->name;
        for (Entry& e : entries_) {
          if (e.wd == ev->wd && std::strcmp(e.name.c_str(), name) == 0) {
            e.changed = true;
            any = true;
          }
        }
      }
    }
    return any;
  }

  bool TakeChange(const std::string& path) override {
    for (Entry& e : entries_) {
      if (e.path == path && e.changed) {
        e.changed = false;
        return true;
      }
    }
    return false;
  }

 private:
  struct Entry {
    int wd;
    std::string name;
    std::string path;
    bool changed;
  };
  int fd_;
  std::vector<Entry> entries_;
};

const char* RealGetenv(const char* name) { return std::getenv(name); }

}  // namespace

std::unique_ptr<FileWatch> MakeFileWatch(const char* (*getenv)(const char*)) {
  if (getenv == nullptr) getenv = RealGetenv;
  const char* off = getenv("QUINTARA_NO_INOTIFY");
  if (off != nullptr && *off != '\0' && std::strcmp(off, "0") != 0) {
    return std::make_unique<NoFileWatch>();
  }
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return std::make_unique<NoFileWatch>();
  return std::make_unique<InotifyWatch>(fd);
}

}  // namespace doorkit
