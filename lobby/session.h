// The one state object of a QUINTARA run, and the entry points its parts share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "doorkit/door.h"
#include "doorkit/idioms.h"
#include "doorkit/numbers.h"
#include "doorkit/startup.h"
#include "game/board.h"
#include "game/game_record.h"
#include "game/scores.h"
#include "game/who.h"
#include "lobby/statistics.h"
#include "screens/door_call.h"
#include "screens/type_file.h"

namespace lobby {

// The kit's and the screens' idioms, used throughout the lobby.
using doorkit::Colour;
using doorkit::PollKey;
using doorkit::ReadNumber;
using doorkit::WriteAt;
using doorkit::WriteCentred;
using screens::TypeFile;

// Where a command hands control back to the main menu.
enum class MenuEntry {
  kStatistics,  // recompute, "Main Menu" in who.on, the whole menu screen
  kMenuScreen,  // the whole menu screen with the figures last computed
  kPrompt,      // only the prompt on row 23
};

enum class ScreenMode { kMainMenu, kInGame };

struct Session : screens::DoorCall {
  Session(doorkit::Door& door, const doorkit::StartedDoor& started, const std::string& programDir,
          char** argv, game::FileCalls& calls);

  std::string startDatePath;
  std::string zeldrikScreenPath;

  game::GameFile games;
  game::ScorePaths scorePaths;

  int gamesAllowed = 0;  // configuration item 10, at most 15
  Statistics stats;      // of the last statistics step or menu re-read
  ScreenMode mode = ScreenMode::kMainMenu;
  int32_t menuLastReread = 1;
  // The league's HTML standings (QUINTARA_STANDINGS, set by the hub front); empty
  // on a BBS's own nodes.
  std::string standingsPath;
};

// Rewrites the standings page when there is one; never with a shared file held.
void RefreshStandings(Session& s);

// Start-up steps 2-7; a board1.dat that cannot be used ends the call here.
void StartQuintara(Session& s);
[[noreturn]] void MainMenu(Session& s);
// The statistics step's computation and who.on entry (no drawing).
void RefreshStatistics(Session& s);

// Main-menu commands of the games.
MenuEntry CreateGame(Session& s);
MenuEntry JoinGame(Session& s);
MenuEntry ChooseGame(Session& s);

// The game screen for game `number`, whose record was just read; returns when
// the caller leaves it or the game ends.
MenuEntry PlayGame(Session& s, int64_t number, const game::GameRecord& record);

// Game-file writes of a move: under the file's lock the record is read again and
// `moved` written only when the game still is as `base` (the copy the move was
// computed on) left it.
bool SameGame(const game::GameRecord& a, const game::GameRecord& b);
enum class MoveWrite { kWritten, kGameChanged };
MoveWrite WriteMoveIfUnchanged(game::GameFile& file, int64_t number, const game::GameRecord& base,
                               const game::GameRecord& moved);

// The polling loops' 10-second re-read: due when more than 10 whole seconds have
// passed since `lastReread` (seconds of the day; under 15, just after midnight,
// it counts from 1), or at once when another node changed the game file.
bool RereadDue(Session& s, int32_t& lastReread);
// Milliseconds until RereadDue turns true by the time alone.
int64_t MillisUntilReread(doorkit::Door& door, int32_t lastReread);

}  // namespace lobby
