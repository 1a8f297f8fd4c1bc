// The "W" and "S" dialogues: the who's-playing list of who.on on the kit.
#pragma once

#include <string>
#include <string_view>

#include "doorkit/door.h"
#include "game/who.h"

namespace screens {

// Heading and the shown records from row 5 on; returns how many were shown.
int WhoIsPlayingList(doorkit::Door& door, const game::WhoFile& who);
// "W": ClearScreen, the list, the prompt, a key. The caller redraws its screen.
void WhoCommand(doorkit::Door& door, const game::WhoFile& who);
// Every end of the call (a hang-up, the time limit, inactivity, the sysop's
// keys, a fault) marks the node's who.on entry as left, as Q does, so W on other
// nodes no longer lists a caller who is gone. Not when the other program takes
// over the call.
void MarkLeftAtCallEnd(doorkit::Door& door, const std::string& whoPath, const std::string& nodeId);
// The same for who.on in `programDir`: the door programs' doorkit::CallEndMark.
void MarkNodeLeftAtCallEnd(doorkit::Door& door, const std::string& programDir,
                           const std::string& nodeId);
// "S": ClearScreen, the list, the two prompts, the append. The caller redraws.
void SendMessageCommand(doorkit::Door& door, const game::WhoFile& who,
                        const std::string& programDir, std::string_view callerName);

}  // namespace screens
