// A node is on the door while its process lives: each call holds, for its whole
// length, an OFD lock on the node's presence file "<node>node.lck". The lock dies
// with the process however it ends (SIGKILL, the OOM killer, a dying BBS), so
// anyone can tell a live node from a stale who.on record. Liveness stays beside
// who.on, never in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/file_calls.h"
#include "game/who.h"

namespace game {

// "<node>node.lck" in the program directory.
std::string PresencePath(const std::string& programDir, std::string_view nodeId);

// This call's claim on its node. Moving it keeps the claim; the destructor (or
// the end of the process) gives it up.
class NodePresence {
 public:
  // Claims `nodeId` for this call without waiting. `handedFd` is the descriptor
  // the program before the exec handed over with the call
  // (doorkit::CallHandOver::presenceFd): when it is open on this node's file and
  // holds its lock, the claim is taken over, so there is no moment without it.
  // Empty when another live call holds the node, or the file cannot be made.
  static std::optional<NodePresence> Claim(const std::string& programDir, std::string_view nodeId,
                                           int handedFd, FileCalls& calls);

  NodePresence(NodePresence&& other) noexcept;
  NodePresence& operator=(NodePresence&& other) noexcept;
  NodePresence(const NodePresence&) = delete;
  NodePresence& operator=(const NodePresence&) = delete;
  ~NodePresence();

  // Lets the claim's descriptor survive the next exec (the hand-over between
  // the door programs); otherwise it is closed on exec like every other file,
  // so no shell or child ever keeps a node alive.
  void KeepAcrossExec(bool keep) const;
  const std::string& NodeId() const { return nodeId_; }
  int fd() const { return fd_; }

 private:
  NodePresence(FileCalls& calls, int fd, std::string nodeId)
      : calls_(&calls), fd_(fd), nodeId_(std::move(nodeId)) {}
  FileCalls* calls_;
  int fd_;
  std::string nodeId_;
};

enum class Presence {
  kLive,     // a call holds the node's presence
  kGone,     // the node has a presence file and no call holds it: its door ended
  kUnknown,  // no presence file (never used by a door that claims one), or a
             // node text that cannot name a file: only who.on's own rules apply
};

// `nodeText` as who.on stores it (trailing blanks are removed here).
Presence NodePresenceOf(const std::string& programDir, std::string_view nodeText, FileCalls& calls);

// Marks as left (name "Waiting") every record of who.on whose node is kGone;
// returns how many records were changed. Runs one locked sequence on who.on,
// every call through who.on's own access.
int CleanDeadNodes(const WhoFile& who, const std::string& programDir);

}  // namespace game
