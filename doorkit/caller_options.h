// The door programs' usage and help, and the caller's line their options lead to.
#pragma once

#include <string>

#include "doorkit/base/command_line.h"
#include "doorkit/door_program.h"
#include "doorkit/dropfiles/caller_info.h"
#include "doorkit/dropfiles/door_options.h"
#include "doorkit/platform/caller_line.h"

namespace doorkit {

// The door program's name, usage and help for AnswerStandardOptions: the help
// (the kit's options with the program's own) is put together in `helpText`,
// which the answer points into.
ProgramInfo DoorProgramInfo(const DoorProgram& program, std::string& helpText);

// The line InitDoor opens for this caller. A caller on standard input/output
// over a local port number gets port 1, so that he is not taken for a local log-on.
CallerLine ChooseCallerLine(CallerInfo& caller, const DoorOptions& options,
                            const char* (*getenv)(const char*));

}  // namespace doorkit
