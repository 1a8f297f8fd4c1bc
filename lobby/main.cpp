// QUINTARA: the door. The BBS runs it with the configuration file's name.
#include "doorkit/program_frame.h"
#include "screens/who_dialogues.h"
#include "lobby/quintara.h"

int main(int argc, char** argv) {
  return doorkit::RunDoorProgram(argc, argv, doorkit::Program::kQuintara, lobby::RunQuintara,
                                 screens::MarkNodeLeftAtCallEnd);
}
