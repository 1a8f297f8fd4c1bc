/*
 * Sets up one call's state for a door program, checks the board data, and passes the call on to
 * another program. The constructor derives the caller's names, the node's paths and the presence
 * claim; ReadBoardData then either fills the neighbour table or ends the call. HandOverCall reuses
 * the stored directory and arguments.
 */
#include "screens/door_call.h"

#include <unistd.h>

#include <cstdio>

#include "doorkit/base/text_pieces.h"
#include "doorkit/idioms.h"
#include "game/door_files.h"
#include "game/hand_over.h"
#include "game/node_messages.h"

namespace screens {

// Members initialise in the order the struct declares them, so callerName must stay ahead of
// storedName, and files ahead of who. A call handed over brings its presence descriptor along;
// otherwise Claim gets -1.
DoorCall::DoorCall(doorkit::Door& d, const doorkit::StartedDoor& started, const std::string& dir,
                   char** args, game::FileCalls& calls)
    : door(d),
      programName(started.programName),
      config(started.config),
      programDir(dir),
      argv(args),
      callerName(doorkit::TrimRight(started.caller.userName)),
      storedName(game::StoredName(callerName)),
      // Asked while a shared file's lock is waited for: a hang-up ends the call
      // there, before the sequence has done anything.
      files{calls,
            [&d](int ticks) {
              if (ticks > 0) d.DelayTicks(ticks);
              // Checked after the pause, so a hang-up during it is noticed at once; with zero
              // ticks this check is all that happens.
              d.ExitIfHungUp();
            }},
      nodeMessagePath(game::NodeMessagePath(dir, started.config.nodeId)),
      returnFlagPath(game::ReturnFlagPath(dir, started.config.nodeId)),
      boardDataPath(dir + game::kBoardDataFileName),
      who(dir + game::kWhoFileName, started.config.nodeId, files),
      presence(game::NodePresence::Claim(dir, started.config.nodeId,
                                         d.HandedOver() ? d.HandedOver()->presenceFd : -1, calls)) {
  door.SetCallPresence(presence ? presence->fd() : -1);
  // A message written to this node wakes the program's waits at once.
  door.WatchFile(nodeMessagePath);
}

void DoorCall::ReadBoardData() {
  std::string error;
  neighbours = game::NeighbourTable::Load(boardDataPath, files.calls, &error);
  if (neighbours) return;
  std::fprintf(stderr, "%s: %s\n", programName.c_str(), error.c_str());
  using doorkit::Colour;
  door.ClearScreen();
  doorkit::WriteCentred(
      door, 12, Colour::kLightRed, Colour::kBlack,
      "The game's board data (board1.dat) is missing or damaged. Please tell the sysop.");
  doorkit::WriteCentred(door, 14, Colour::kBrightMagenta, Colour::kBlack,
                        "Press any key to continue");
  // Holds the message on screen until a key is pressed, since the clear that follows would wipe
  // it.
  door.WaitKey();
  door.ClearScreen();
  door.ExitDoor(doorkit::kExitFileFault);
}

// Reads the clock afresh each time, so the result carries the moment of asking, not the call's
// start.
game::ReturnCall DoorCall::ThisCall() const {
  return {storedName, door.TheClock().Date(), door.TheClock().Seconds(),
          static_cast<int64_t>(::getpid())};
}

doorkit::ExecFailure HandOverCall(DoorCall& call, const std::string& program) {
  return doorkit::ExecInPlace(call.door, call.programDir, program, call.argv);
}

}  // namespace screens
