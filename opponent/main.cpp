// PCQUIN: one caller plays Zeldrik. QUINTARA starts it in its own place with the
// BBS's command line, and it starts QUINTARA again the same way.
#include "doorkit/program_frame.h"
#include "screens/who_dialogues.h"
#include "opponent/pcquin.h"

namespace {

// Handed a call by QUINTARA, it goes on on the screen that one left, and refuses
// no one: the caller passed QUINTARA's ANSI test on his way in.
constexpr doorkit::DoorProgram kPcquin{
    "pcquin", " Quintara v1.0   Zeldrik Module  [F1]=Exit      [F2]=Hang Up             ", false,
    doorkit::StartScreen::kAsLeft};

}  // namespace

int main(int argc, char** argv) {
  return doorkit::RunDoorProgram(argc, argv, kPcquin, opponent::RunPcquin,
                                 screens::MarkNodeLeftAtCallEnd);
}
