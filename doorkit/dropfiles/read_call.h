// A call as the BBS starts the door with it: the command tail, the node's
// configuration file and its drop file, read into the call's values or into the
// error that ends the start-up, before any line is opened.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "doorkit/dropfiles/caller_info.h"
#include "doorkit/dropfiles/door_options.h"

namespace doorkit {

// A node identifier names the node's files in the program directory: printable
// characters only, no "/" and no "..".
bool UsableNodeId(std::string_view id);
// The caller of a node without a drop file.
CallerInfo LocalModeCaller();

struct StartedCall {
  ConfigItems config;  // games per person at most 15
  // Names cleaned of control bytes, proper case, a hub caller's with his BBS's tag.
  CallerInfo caller;
  DoorOptions options;
};

// The caller may read start-up errors (a BBS gives the door his line as
// standard output): they name files, never the server's paths; the sysop's
// standard error has the paths. Both are cleaned of control bytes.
struct StartupError {
  std::string forCaller;
  std::string forSysop;
};

// The configuration file is a bare name in `programDir` (case ignored) or a path;
// `programName` goes into the usage line. `getenv` null: the real environment.
std::variant<StartedCall, StartupError> ReadCall(std::string_view commandTail,
                                                 std::string_view programName,
                                                 const std::string& programDir,
                                                 const char* (*getenv)(const char*) = nullptr);

}  // namespace doorkit
