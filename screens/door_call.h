// What both door programs know of the call they serve: the caller, the node's
// own files, who.on, and the access to the shared files (the calls they go
// through and the pause that a wait for one asks).
#pragma once

#include <optional>
#include <string>

#include "doorkit/door.h"
#include "doorkit/program_frame.h"
#include "doorkit/startup.h"
#include "game/board.h"
#include "game/hand_over.h"
#include "game/node_presence.h"
#include "game/shared_file.h"
#include "game/who.h"

namespace screens {

struct DoorCall {
  DoorCall(doorkit::Door& door, const doorkit::StartedDoor& started, const std::string& programDir,
           char** argv, game::FileCalls& calls);

  // The call's first step in either door, before anything is shown: board1.dat
  // into `neighbours`. A file that cannot be used is the sysop's to mend: the
  // caller is told so, the sysop reads why on standard error, and the call ends
  // with kExitFileFault.
  void ReadBoardData();

  doorkit::Door& door;
  std::string programName;
  doorkit::ConfigItems config;
  std::string programDir;
  char** argv;
  std::string callerName;  // proper case, trailing blanks removed
  std::string storedName;  // the form a 20-character field holds it in
  game::FileAccess files;

  std::string nodeMessagePath;
  std::string returnFlagPath;
  std::string boardDataPath;
  game::WhoFile who;
  // Held for the whole call and across the hand-over: the node is live while
  // this process is. Empty when another live process holds the node already.
  std::optional<game::NodePresence> presence;
  // This call as the return flag names it: the caller, now, this process.
  game::ReturnCall ThisCall() const;
  std::optional<game::NeighbourTable> neighbours;  // board1.dat, read once at the start
};

// Starts the other door program in this one's place (the node's presence goes
// with the call's hand-over); returns as ExecInPlace does when it could not be
// started.
doorkit::ExecFailure HandOverCall(DoorCall& call, const std::string& program);

}  // namespace screens
