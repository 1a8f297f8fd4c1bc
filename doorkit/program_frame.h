// What both door programs do around their own part: main's frame, and starting
// the other program in this one's place.
#pragma once

#include <functional>
#include <string>

#include "doorkit/door.h"
#include "doorkit/door_program.h"
#include "doorkit/startup.h"

namespace doorkit {

// The program's own part after the kit's start-up; it ends through ExitDoor (or
// by starting the other program in its place).
using ProgramBody = std::function<void(Door& door, const StartedDoor& started,
                                       const std::string& programDir, char** argv)>;

// Registers (Door::AtCallEnd) the mark that the caller has left node `nodeId`.
using CallEndMark =
    std::function<void(Door& door, const std::string& programDir, const std::string& nodeId)>;

// main of a door program: --help and --version, the hang-up signals, the kit's start-up from the
// command line, then `body`. DoorExit ends it with its code after the call's end
// actions; a shared file that cannot be used (a full disk, a lost permission, a
// link) ends the call the usual way: the caller is told, the sysop reads the
// reason on standard error, exit code kExitFileFault.
// `mark` is registered once the node is known: from the first instruction when
// the other program handed the call over (its node travels with it), so that no
// moment of the hand-over leaves the caller on the node; else after start-up.
int RunDoorProgram(int argc, char** argv, const DoorProgram& program, const ProgramBody& body,
                   const CallEndMark& mark = {});

enum class ExecFailure { kMissing, kNotStarted };

// Starts the program `name` of the program directory in this process's place,
// with this process's arguments unchanged (argv[0] becomes its path). The
// caller's line stays open, raw and with DTR up; the console is given back
// first; the call's hand-over (CallHandOver, with the descriptor of the node's
// presence that Door::SetCallPresence named) goes with it through
// CarryAcrossExec, and a hang-up meanwhile waits for the new program's handlers. Returns only when
// the program could not be started, with the console taken back.
ExecFailure ExecInPlace(Door& door, const std::string& programDir, const std::string& name,
                        char** argv);

}  // namespace doorkit
