#include "game/node_presence.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "game/byte_codec.h"

namespace game {

namespace {

struct flock WholeFile(short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = 0;
  l.l_len = 0;
  l.l_pid = 0;
  return l;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor handed over with the call, when it is open on the presence
// file and already holds its lock (the program before the exec took it).
// Setting a lock the same open file description holds succeeds; one held by
// another fails. A number that names something else is left alone.
bool HoldsClaim(FileCalls& calls, int fd, const struct stat& file) {
  if (fd < 0) return false;
  struct stat st {};
  if (calls.Fstat(fd, st) != 0 || !SameFile(st, file)) return false;
  struct flock l = WholeFile(F_WRLCK);
  return calls.Lock(fd, F_OFD_SETLK, l) == 0;
}

// who.on's node field can hold anything another program wrote: only a plain name
// may become part of a file name in the program directory.
bool NamesAFile(std::string_view node) {
  if (node.empty()) return false;
  for (char c : node) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return node.find("..") == std::string_view::npos;
}

}  // namespace

std::string PresencePath(const std::string& programDir, std::string_view nodeId) {
  return programDir + std::string(nodeId) + "node.lck";
}

std::optional<NodePresence> NodePresence::Claim(const std::string& programDir,
                                                std::string_view nodeId, int handedFd,
                                                FileCalls& calls) {
  const std::string path = PresencePath(programDir, nodeId);
  struct stat existing {};
  if (calls.Stat(path.c_str(), existing) == 0 && HoldsClaim(calls, handedFd, existing)) {
    ::fcntl(handedFd, F_SETFD, FD_CLOEXEC);
    return NodePresence(calls, handedFd, std::string(nodeId));
  }
  const int fd = calls.Open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  struct flock l = WholeFile(F_WRLCK);
  if (calls.Lock(fd, F_OFD_SETLK, l) != 0) {
    calls.Close(fd);
    return std::nullopt;
  }
  return NodePresence(calls, fd, std::string(nodeId));
}

NodePresence::NodePresence(NodePresence&& other) noexcept
    : calls_(other.calls_), fd_(other.fd_), nodeId_(std::move(other.nodeId_)) {
  other.fd_ = -1;
}

NodePresence& NodePresence::operator=(NodePresence&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) calls_->Close(fd_);
    calls_ = other.calls_;
    fd_ = other.fd_;
    nodeId_ = std::move(other.nodeId_);
    other.fd_ = -1;
  }
  return *this;
}

NodePresence::~NodePresence() {
  if (fd_ >= 0) calls_->Close(fd_);
}

void NodePresence::KeepAcrossExec(bool keep) const {
  if (fd_ >= 0) ::fcntl(fd_, F_SETFD, keep ? 0 : FD_CLOEXEC);
}

Presence NodePresenceOf(const std::string& programDir, std::string_view nodeText,
                        FileCalls& calls) {
  const std::string node = Unpadded(nodeText);
  if (!NamesAFile(node)) return Presence::kUnknown;
  const std::string path = PresencePath(programDir, node);
  const int fd = calls.Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return errno == ENOENT ? Presence::kUnknown : Presence::kLive;
  // A query from a description of our own: a lock any call holds, this
  // process's included, shows as a conflict.
  struct flock l = WholeFile(F_RDLCK);
  const int rc = calls.Lock(fd, F_OFD_GETLK, l);
  calls.Close(fd);
  if (rc != 0) return Presence::kLive;  // cannot tell: never hide a caller
  return l.l_type == F_UNLCK ? Presence::kGone : Presence::kLive;
}

int CleanDeadNodes(const WhoFile& who, const std::string& programDir) {
  return who.MarkLeftIf([&](const WhoRecord& r) {
    return NodePresenceOf(programDir, r.node, who.Files().calls) == Presence::kGone;
  });
}

}  // namespace game
