// Door start-up: the call read, the kit's tables, the line opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/caller_options.h"
#include "doorkit/door.h"
#include "doorkit/dropfiles/caller_info.h"
#include "doorkit/dropfiles/read_call.h"

namespace doorkit {

KitMessages DefaultKitMessages(const CallerInfo& caller);
KitOptions DefaultKitOptions();

struct StartedDoor {
  std::string programName;  // the description's, for the program's own messages
  ConfigItems config;
  CallerInfo caller;
};

// The whole start-up of a program that talks to a caller: the call read
// (ReadCall), tables, F1/F2 traps, InitDoor, options 16 and 8, the ANSI refusal
// and the first screen as `program` asks, status texts. A call that cannot be
// read ends the program through DoorExit{kExitStartupError} after telling the
// caller and the sysop, before any line is opened.
StartedDoor StartDoor(Door& door, std::string_view commandTail, const DoorProgram& program,
                      const std::string& programDir);

}  // namespace doorkit
