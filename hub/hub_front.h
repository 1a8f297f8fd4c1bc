// The league hub's front: `quintara --rlogin=MEMBERS [--nodes=FIRST-LAST]
// [--standings=FILE] [--handshake-seconds=N] HUB.CFG` serves one rlogin connection
// on its standard input and output, as inetd and systemd-socket-activate start a
// program per connection. It reads and checks the handshake, takes a node of the
// pool for the call, and starts the door on the connection in its own place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hub/members.h"

namespace hub {

struct HubOptions {
  std::string membersPath;
  std::string nodePrefix = "H";
  int firstNode = 1, lastNode = 999;
  std::string standingsPath;
  int handshakeSeconds = 10;
  std::string configName;
};

// The options after argv[0]; empty, with `error` set, when they are not.
std::optional<HubOptions> ParseHubOptions(const std::vector<std::string>& args, std::string& error);
// True for a command line that asks for the hub front.
bool WantsHubFront(int argc, char** argv);
// Serves the connection; returns the exit code when the door was not started.
int RunHubFront(int argc, char** argv, const std::string& programDir);

// Where the front leaves the call's configuration and drop file for the door.
std::string HubCallConfigPath(const std::string& programDir, const std::string& nodeId);

}  // namespace hub
