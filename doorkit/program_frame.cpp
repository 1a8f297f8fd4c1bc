#include "doorkit/program_frame.h"

#include <unistd.h>

#include <exception>
#include <vector>

#include "doorkit/base/fexist.h"
#include "doorkit/caller_options.h"
#include "doorkit/platform/port.h"
#include "doorkit/watch_console.h"

namespace doorkit {

namespace {

// The caller is told without the file's path; the sysop reads the reason on
// standard error; the BBS sees the failure in the exit code.
int EndOnFileFault(Door& door, Program program, const char* reason) {
  try {
    door.PrintLine("\r\nSorry, the door could not use one of its files. Please tell the sysop.");
    door.ShowStartupError(std::string(DoorProgramInfo(program).name) + ": " + reason);
    door.ExitDoor(kExitFileFault);
  } catch (const DoorExit&) {
  } catch (...) {
  }
  door.EndCall();
  door.Shutdown();
  return kExitFileFault;
}

}  // namespace

int RunDoorProgram(int argc, char** argv, Program program, const ProgramBody& body) {
  if (auto code = AnswerStandardOptions(argc, argv, DoorProgramInfo(program))) return *code;
  InstallSignalHandlers();
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  Door door(SystemPlatform());
  try {
    const std::string programDir = ProgramDir();
    StartedDoor started = StartDoor(door, tail, program, programDir);
    // A node that cannot be watched still serves its caller.
    door.OfferWatching({programDir, started.config.nodeId, started.caller.userName,
                        std::string(DoorProgramInfo(program).name), ProcessStartEpoch()});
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
  execv(program.c_str(), args.data());
  door.ResumeAfterFailedExec();
  return ExecFailure::kNotStarted;
}

}  // namespace doorkit
