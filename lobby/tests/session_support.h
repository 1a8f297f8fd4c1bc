// A lobby Session on the kit's fakes, in a door directory of its own.
#pragma once

#include <memory>
#include <string>

#include "doorkit/door.h"
#include "doorkit/startup.h"
#include "lobby/session.h"

namespace lobby::testing {

// A new door directory under /tmp (ending in "/") holding board1.dat.
std::string MakeDoorDir(const char* prefix);
// Ann from Town on node 1 at 2400 bps with ANSI; the bulletins go to `dir`.
doorkit::StartedDoor AnnsCall(const std::string& dir, int gamesPerPerson);
// The kit started for `started` and a Session on it with board1.dat loaded, its
// files reached through `calls`.
std::unique_ptr<Session> StartSession(doorkit::Door& door, const doorkit::StartedDoor& started,
                                      const std::string& dir, game::FileCalls& calls);

}  // namespace lobby::testing
