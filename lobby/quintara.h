// QUINTARA after the kit's start-up: its own start, the main menu, the games.
#pragma once

#include <string>

#include "doorkit/startup.h"

namespace lobby {

// Never returns: every way out ends in ExitDoor (or in pcquin replacing us).
[[noreturn]] void RunQuintara(doorkit::Door& door, const doorkit::StartedDoor& started,
                              const std::string& programDir, char** argv);

}  // namespace lobby
