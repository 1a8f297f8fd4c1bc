// The node's watch socket in the door directory: made by the door, mode 0600,
// and found by the sysop's watcher.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doorkit::watch {

// "<node>watch.sock": a per-node file, named like the node's other files.
std::string SocketName(std::string_view nodeId);
// The node identifiers of the watch sockets in `dir`, sorted.
std::vector<std::string> SocketNodes(const std::string& dir);

// A connecting process may watch when it runs as the door's own user or as root.
bool PeerAllowed(uid_t peer, uid_t door);
// The user of the process at the other end of a connected Unix socket.
std::optional<uid_t> PeerUid(int fd);

// The socket's place: the directory held open, so that its address stays short.
// sun_path holds 108 bytes; a door directory deeper than that is reached as
// /proc/self/fd/<the directory's descriptor>/<name>, which the kernel resolves
// like any path, so bind and connect work in a directory of any depth.
class SocketPlace {
 public:
  SocketPlace(const std::string& dir, std::string name);
  ~SocketPlace();
  SocketPlace(const SocketPlace&) = delete;
  SocketPlace& operator=(const SocketPlace&) = delete;

  bool Usable() const { return dirFd_ >= 0; }
  const std::string& Name() const { return name_; }
  // A listening socket (non-blocking, close-on-exec) at the place, mode 0600.
  // A socket file left by a door that died is removed first; a live door's, or
  // a file there that is no socket, is left alone and fails the call.
  int Listen(std::string* error);
  // A blocking connection to the place, or -1 with errno set.
  int Connect() const;
  // Whether a socket file is at the place.
  bool Present() const;
  // Removes the socket file when it is still the one this process made.
  void RemoveOwn();

 private:
  bool Address(const std::string& name, sockaddr_un& addr, socklen_t& length) const;
  std::string dir_;
  std::string name_;
  int dirFd_ = -1;
  dev_t madeDev_ = 0;
  ino_t madeIno_ = 0;
  bool made_ = false;
};

}  // namespace doorkit::watch
