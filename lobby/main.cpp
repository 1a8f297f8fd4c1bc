// QUINTARA: the door. The BBS runs it with the configuration file's name.
#include <string>

#include "doorkit/tempedr2.h"
#include "lobby/quintara.h"

int main(int argc, char** argv) {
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
  }
}
