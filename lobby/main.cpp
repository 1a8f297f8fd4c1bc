// QUINTARA: the door. The BBS runs it with the configuration file's name.
#include <exception>
#include <string>

#include "doorkit/caller_options.h"
#include "doorkit/tempedr2.h"
#include "lobby/quintara.h"

namespace {

// A shared file the door cannot use (a full disk, a lost permission) ends the call
// the usual way: the caller is told, the sysop reads the reason, exit code 0.
int EndOnFileFault(doorkit::Door& door, const char* reason) {
  try {
    door.PrintLine("\r\nSorry, the door could not use one of its files. Please tell the sysop.");
    door.ShowStartupError(std::string("quintara: ") + reason);
    door.ExitDoor();
  } catch (const doorkit::DoorExit& e) {
    door.Shutdown();
    return e.code;
  } catch (...) {
  }
  door.Shutdown();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const doorkit::ProgramInfo& about = doorkit::DoorProgramInfo(doorkit::Program::kQuintara);
  if (auto code = doorkit::AnswerStandardOptions(argc, argv, about)) return *code;
  doorkit::InstallSignalHandlers();
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  doorkit::Door door(doorkit::SystemPlatform());
  try {
    const std::string programDir = doorkit::ProgramDir();
    doorkit::StartedDoor started =
        doorkit::StartDoor(door, tail, doorkit::Program::kQuintara, programDir);
    lobby::RunQuintara(door, started, programDir, argv);
  } catch (const doorkit::DoorExit& e) {
    door.Shutdown();
    return e.code;
  } catch (const std::exception& e) {
    return EndOnFileFault(door, e.what());
  }
}
