#include "doorkit/platform/watch_socket.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace doorkit::watch {

namespace {
constexpr std::string_view kSuffix = "watch.sock";
}

std::string SocketName(std::string_view nodeId) {
  return std::string(nodeId) + std::string(kSuffix);
}

std::vector<std::string> SocketNodes(const std::string& dir) {
  std::vector<std::string> nodes;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return nodes;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) continue;
    struct stat st {};
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode)) {
      continue;
    }
    nodes.emplace_back(name.substr(0, name.size() - kSuffix.size()));
  }
  closedir(d);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

bool PeerAllowed(uid_t peer, uid_t door) { return peer == door || peer == 0; }

std::optional<uid_t> PeerUid(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) {
    return std::nullopt;
  }
  return cred.uid;
}

SocketPlace::SocketPlace(const std::string& dir, std::string name)
    : dir_(dir), name_(std::move(name)) {
  if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
  dirFd_ = open(dir_.empty() ? "." : dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

SocketPlace::~SocketPlace() {
  if (dirFd_ >= 0) close(dirFd_);
}

bool SocketPlace::Address(sockaddr_un& addr, socklen_t& length) const {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::string path = dir_ + name_;
  if (path.size() >= sizeof addr.sun_path) {
    path = "/proc/self/fd/" + std::to_string(dirFd_) + "/" + name_;
  }
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

int SocketPlace::Connect() const {
  sockaddr_un addr{};
  socklen_t length = 0;
  if (dirFd_ < 0 || !Address(addr, length)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
    const int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

bool SocketPlace::Present() const {
  struct stat st {};
  return dirFd_ >= 0 && fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISSOCK(st.st_mode);
}

int SocketPlace::Listen(std::string* error) {
  sockaddr_un addr{};
  socklen_t length = 0;
  if (dirFd_ < 0) {
    if (error) *error = dir_ + ": " + std::strerror(errno);
    return -1;
  }
  if (!Address(addr, length)) {
    if (error) *error = name_ + ": name too long";
    return -1;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    // Nobody but the door's user may even open it; the peer check comes on top.
    const mode_t old = umask(0177);
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), length);
    const int bindErrno = errno;
    umask(old);
    if (bound == 0 && listen(fd, 8) == 0) {
      struct stat st {};
      if (fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        madeDev_ = st.st_dev;
        madeIno_ = st.st_ino;
        made_ = true;
      }
      return fd;
    }
    close(fd);
    if (bound == 0 || bindErrno != EADDRINUSE || attempt > 0) {
      if (error) *error = name_ + ": " + std::strerror(bound == 0 ? errno : bindErrno);
      return -1;
    }
    // Something is there already: a dead door's socket refuses connections and
    // goes; a live door's (the same node twice) or another kind of file stays.
    if (!Present()) {
      if (error) *error = name_ + ": exists and is not a socket";
      return -1;
    }
    const int probe = Connect();
    if (probe >= 0) {
      close(probe);
      if (error) *error = name_ + ": another door of this node is watched there";
      return -1;
    }
    if (errno != ECONNREFUSED) {
      if (error) *error = name_ + ": " + std::strerror(errno);
      return -1;
    }
    unlinkat(dirFd_, name_.c_str(), 0);
  }
  if (error) *error = name_ + ": " + std::strerror(errno);
  return -1;
}

void SocketPlace::RemoveOwn() {
  if (!made_) return;
  made_ = false;
  struct stat st {};
  if (fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == madeDev_ &&
      st.st_ino == madeIno_) {
    unlinkat(dirFd_, name_.c_str(), 0);
  }
}

}  // namespace doorkit::watch
