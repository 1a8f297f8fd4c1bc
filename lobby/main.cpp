// QUINTARA: the door. The BBS runs it with the configuration file's name; a league
// hub runs it with --rlogin=MEMBERS for each connection.
#include "doorkit/base/fexist.h"
#include "doorkit/program_frame.h"
#include "hub/hub_front.h"
#include "lobby/quintara.h"

int main(int argc, char** argv) {
  if (hub::WantsHubFront(argc, argv)) return hub::RunHubFront(argc, argv, doorkit::ProgramDir());
  return doorkit::RunDoorProgram(argc, argv, doorkit::Program::kQuintara, lobby::RunQuintara);
}
