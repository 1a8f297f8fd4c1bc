#include "doorkit/program_frame.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

#include "doorkit/base/fexist.h"
#include "doorkit/call_hand_over.h"
#include "doorkit/caller_options.h"
#include "doorkit/platform/port.h"
#include "doorkit/watch_console.h"

namespace doorkit {

namespace {

// The caller is told without the file's path; the sysop reads the reason on
// standard error; the BBS sees the failure in the exit code.
int EndOnFileFault(Door& door, const DoorProgram& program, const char* reason) {
  try {
    door.PrintLine("\r\nSorry, the door could not use one of its files. Please tell the sysop.");
    door.ShowStartupError(std::string(program.name) + ": " + reason);
    door.ExitDoor(kExitFileFault);
  } catch (const DoorExit&) {
  } catch (...) {
  }
  door.EndCall();
  door.Shutdown();
  return kExitFileFault;
}

}  // namespace

int RunDoorProgram(int argc, char** argv, const DoorProgram& program, const ProgramBody& body,
                   const CallEndMark& mark) {
  // First of all: the keyboard's signals are ignored, and a hang-up held back
  // across the exec that started this program is delivered to its handler now.
  InstallSignalHandlers();
  std::string helpText;
  if (auto code = AnswerStandardOptions(argc, argv, DoorProgramInfo(program, helpText))) {
    return *code;
  }
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  Door door(SystemPlatform());
  const std::optional<CallHandOver> handOver = TakeHandOverFromEnvironment();
  try {
    const std::string programDir = ProgramDir();
    if (handOver) {
      door.TakeHandOver(*handOver);
      if (mark && !handOver->nodeId.empty()) mark(door, programDir, handOver->nodeId);
    }
    StartedDoor started = StartDoor(door, tail, program, programDir);
    if (!handOver || handOver->nodeId != started.config.nodeId) {
      door.SetCallNode(started.config.nodeId);
      if (mark) mark(door, programDir, started.config.nodeId);
    }
    // A node that cannot be watched still serves its caller.
    door.OfferWatching({programDir, started.config.nodeId, started.caller.userName,
                        std::string(program.name), ProcessStartEpoch()});
    body(door, started, programDir, argv);
    door.ExitDoor();
  } catch (const DoorExit& e) {
    door.EndCall();
    door.Shutdown();
    return e.code;
  } catch (const std::exception& e) {
    return EndOnFileFault(door, program, e.what());
  }
}

ExecFailure ExecInPlace(Door& door, const std::string& programDir, const std::string& name,
                        char** argv) {
  const std::string program = programDir + name;
  if (!FEXIST(program)) return ExecFailure::kMissing;
  if (access(program.c_str(), X_OK) != 0) return ExecFailure::kNotStarted;
  std::vector<char*> args;
  args.push_back(const_cast<char*>(program.c_str()));
  if (argv != nullptr && argv[0] != nullptr) {
    for (char** a = argv + 1; *a != nullptr; ++a) args.push_back(*a);
  }
  args.push_back(nullptr);
  door.AnnounceHandOver();
  door.PrepareForExec();
  const CallHandOver handOver = door.HandOverForExec();
  CarryAcrossExec(handOver);
  HoldHangupSignals(true);
  execv(program.c_str(), args.data());
  HoldHangupSignals(false);
  UndoCarry(handOver);
  door.ResumeAfterFailedExec();
  return ExecFailure::kNotStarted;
}

}  // namespace doorkit
