// PCQUIN: one caller plays Zeldrik. QUINTARA starts it in its own place with the
// BBS's command line, and it starts QUINTARA again the same way.
#include "doorkit/program_frame.h"
#include "screens/who_dialogues.h"
#include "opponent/pcquin.h"

int main(int argc, char** argv) {
  return doorkit::RunDoorProgram(argc, argv, doorkit::Program::kPcquin, opponent::RunPcquin,
                                 screens::MarkNodeLeftAtCallEnd);
}
