// The node's screen offered to the sysop's watchers: a console that passes
// everything on to the real one (a terminal or none) and also serves the node's
// watch socket, so that a sysop in another terminal sees the caller's screen and
// the status line and can use the sysop keys on the call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "doorkit/platform/console.h"

namespace doorkit {

struct WatchOffer {
  std::string dir;  // the door directory
  std::string nodeId;
  std::string caller;   // the caller's name, code page 437
  std::string program;  // "QUINTARA" or "PCQUIN"
  int64_t since = 0;    // seconds since 1970 when the call reached the node
};

// Output waiting for one watcher is held up to this much; a watcher that takes
// nothing more misses screens meanwhile and is brought up to date once it reads
// again. The door never waits for a watcher.
inline constexpr size_t kWatcherBufferBytes = 64 * 1024;
inline constexpr int kMostWatchers = 16;

// `inner` wrapped with the node's watch socket; `inner` is returned unchanged (and
// `error` says why) when the socket cannot be made.
std::unique_ptr<LocalConsole> MakeWatchedConsole(std::unique_ptr<LocalConsole> inner,
                                                 const WatchOffer& offer, std::string* error);

// When this process started: the same across the exec of the other door program,
// so the start of the call on this node.
int64_t ProcessStartEpoch();

}  // namespace doorkit
