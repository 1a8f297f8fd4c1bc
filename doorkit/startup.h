// Door start-up: the configuration file, the BBS drop file, the kit's tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/caller_options.h"
#include "doorkit/door.h"
#include "doorkit/dropfiles/caller_info.h"

namespace doorkit {

// A node identifier names the node's files in the program directory: printable
// characters only, no "/" and no "..".
bool UsableNodeId(std::string_view id);
CallerInfo LocalModeCaller();
KitMessages DefaultKitMessages(const CallerInfo& caller);
KitOptions DefaultKitOptions();

struct StartedDoor {
  std::string programName;  // the description's, for the program's own messages
  ConfigItems config;
  CallerInfo caller;
};

// The whole start-up of a program that talks to a caller: configuration (bare name
// in the program directory, case ignored, or a full path), drop file, tables,
// F1/F2 traps, InitDoor, options 16 and 8, the ANSI refusal and the first screen
// as `program` asks, status texts. Errors end the program through DoorExit{0}
// after telling the sysop.
StartedDoor StartDoor(Door& door, std::string_view commandTail, const DoorProgram& program,
                      const std::string& programDir);

}  // namespace doorkit
