// QUINTARA: the door. The BBS runs it with the configuration file's name; the
// sysop runs it with --watch to watch a node; a league hub runs it with
// --rlogin=MEMBERS for each connection.
#include <string_view>

#include "doorkit/base/fexist.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/door.h"
#include "doorkit/program_frame.h"
#include "doorkit/watch_client.h"
#include "game/door_files.h"
#include "game/who.h"
#include "hub/hub_front.h"
#include "lobby/quintara.h"
#include "screens/who_dialogues.h"

namespace {

constexpr std::string_view kWatchOption = "--watch";

// The door every caller meets first: it needs ANSI for its screens and starts
// on a clear one.
constexpr doorkit::DoorProgram kQuintara{
    "quintara", " Quintara Version 1.0        [F1]=Exit      [F2]=Hang Up               ", true,
    doorkit::StartScreen::kCleared,
    "  --watch[=NODE]     watch a node's caller from a terminal: without\n"
    "                     NODE the nodes with a caller to choose from; the sysop\n"
    "                     keys act on that call, Esc or Q stops watching\n"};

// who.on's location of the node: where its caller is in the door.
std::string WhereOf(const std::string& dir, const std::string& node) {
  try {
    game::WhoFile who(dir + game::kWhoFileName, node, {game::RealFileCalls(), {}});
    for (const game::WhoRecord& r : who.ReadAll()) {
      if (doorkit::TrimRight(r.node) == node) return doorkit::TrimRight(r.location);
    }
  } catch (...) {
    // The list shows the program instead.
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (hub::WantsHubFront(argc, argv)) return hub::RunHubFront(argc, argv, doorkit::ProgramDir());
  if (argc == 2) {
    const std::string_view word = argv[1];
    if (word == kWatchOption || word.starts_with(std::string(kWatchOption) + "=")) {
      const std::string dir = doorkit::ProgramDir();
      return doorkit::RunWatch(dir, word,
                               [&](const std::string& node) { return WhereOf(dir, node); });
    }
  }
  return doorkit::RunDoorProgram(argc, argv, kQuintara, lobby::RunQuintara,
                                 screens::MarkNodeLeftAtCallEnd);
}
