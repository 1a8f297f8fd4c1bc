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

bool SocketPlace::Address(const std::string& name, sockaddr_un& addr, socklen_t& length) const {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::string path = dir_ + name;
  if (path.size() >= sizeof addr.sun_path) {
    path = "/proc/self/fd/" + std::to_string(dirFd_) + "/" + name;
  }
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

int SocketPlace::Connect() const {
  sockaddr_un addr{};
  socklen_t length = 0;
  if (dirFd_ < 0 || !Address(name_, addr, length)) {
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
  auto fail = [&](const std::string& why) {
    if (error) *error = name_ + ": " + why;
    return -1;
  };
  if (dirFd_ < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // Something is there already: a dead door's socket refuses connections and
    // is replaced; a live door's (the same node twice) or another kind of file stays.
    if (!S_ISSOCK(st.st_mode)) return fail("exists and is not a socket");
    const int probe = Connect();
    if (probe >= 0) {
      close(probe);
      return fail("another door of this node is watched there");
    }
    if (errno != ECONNREFUSED) return fail(std::strerror(errno));
  }
  // Made under a name of its own and renamed into place, so that the node's
  // name never points at nothing while a door takes it over from the last one
  // (a watcher would take that for the end of the call).
  const std::string fresh = name_ + "." + std::to_string(getpid());
  sockaddr_un addr{};
  socklen_t length = 0;
  if (!Address(fresh, addr, length)) return fail("name too long");
  unlinkat(dirFd_, fresh.c_str(), 0);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::strerror(errno));
  // Nobody but the door's user may even open it; the peer check comes on top.
  const mode_t old = umask(0177);
  const int bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), length);
  const int bindErrno = errno;
  umask(old);
  if (bound != 0) {
    close(fd);
    return fail(std::strerror(bindErrno));
  }
  if (listen(fd, 8) != 0 || renameat(dirFd_, fresh.c_str(), dirFd_, name_.c_str()) != 0) {
    const int e = errno;
    unlinkat(dirFd_, fresh.c_str(), 0);
    close(fd);
    return fail(std::strerror(e));
  }
  if (fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    madeDev_ = st.st_dev;
    madeIno_ = st.st_ino;
    made_ = true;
  }
  return fd;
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
