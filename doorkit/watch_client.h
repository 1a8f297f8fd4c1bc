// The sysop's watcher: `quintara --watch[=NODE]` in a terminal of the door's
// machine lists the nodes that have a caller, or shows one node's caller's
// screen live with its status line and passes the sysop keys to that call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace doorkit {

struct LiveNode {
  std::string node;
  std::string caller;   // code page 437
  std::string program;  // "quintara" or "pcquin"
  int64_t since = 0;    // seconds since 1970
};

// The nodes of `dir` whose door answers on its watch socket.
std::vector<LiveNode> LiveNodes(const std::string& dir);

// Where a node's caller is in the door (who.on's location), or empty.
using WhereOf = std::function<std::string(const std::string& node)>;

// `option` is "--watch" or "--watch=NODE". The exit code: 0 after watching or
// when nobody is on, 1 when the node cannot be watched, 2 without a terminal.
int RunWatch(const std::string& dir, std::string_view option, const WhereOf& whereOf);

}  // namespace doorkit
