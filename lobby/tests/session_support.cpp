/*
 * Sets up what a lobby test plays in: a fresh directory with a generated neighbour table, a
 * caller's start-up data whose bulletin paths lie there, and a Session that reads the table back
 * from disk. The directory comes first, because the other two build their paths from its name by
 * plain joining and rely on its closing slash.
 */
#include "lobby/tests/session_support.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "game/board.h"

namespace lobby::testing {

std::string MakeDoorDir(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
  // mkdtemp writes the chosen name over the six X's in pattern itself, so pattern must be a
  // writable string and is read again below.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::string dir = pattern + "/";
  // The temporary stream closes at the end of this statement, so the table is on file before
  // StartSession loads it.
  std::ofstream(dir + "board1.dat", std::ios::binary) << game::GenerateNeighbourFile();
  return dir;
}

doorkit::StartedDoor AnnsCall(const std::string& dir, int gamesPerPerson) {
  doorkit::StartedDoor started;
  started.caller.userName = "Ann";
  started.caller.location = "Town";
  started.caller.baudText = "2400";
  started.caller.portText = "1";
  started.caller.graphicsText = "1";
  started.caller.minutesText = "60";
  started.caller.securityText = "10";
  started.config.nodeId = "1";
  started.config.winsBulletinAnsi = dir + "wins.ans";
  started.config.winsBulletinAscii = dir + "wins.asc";
  started.config.fameBulletinAnsi = dir + "fame.ans";
  started.config.fameBulletinAscii = dir + "fame.asc";
  started.config.gamesPerPerson = static_cast<int16_t>(gamesPerPerson);
  started.config.fameWins = 20;
  return started;
}

std::unique_ptr<Session> StartSession(doorkit::Door& door, const doorkit::StartedDoor& started,
                                      const std::string& dir, game::FileCalls& calls) {
  int portMode = 0;
  door.InitDoor(doorkit::DefaultKitMessages(started.caller), doorkit::DefaultKitOptions(), portMode,
                2, 0);
  auto session = std::make_unique<Session>(door, started, dir, nullptr, calls);
  std::string error;
  session->neighbours = game::NeighbourTable::Load(dir + "board1.dat", calls, &error);
  if (!session->neighbours) throw std::runtime_error(error);
  session->gamesAllowed = started.config.gamesPerPerson;
  return session;
}

}  // namespace lobby::testing
