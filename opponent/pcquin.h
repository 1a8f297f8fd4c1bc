// PCQUIN after the kit's start-up: the greeting, one game of a caller against
// Zeldrik, its end, and the way back to QUINTARA.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/door.h"
#include "doorkit/startup.h"
#include "game/board.h"
#include "game/game_record.h"
#include "game/shared_file.h"
#include "game/who.h"
#include "opponent/zeldrik_record.h"
#include "screens/door_call.h"

namespace opponent {

// The one state object of a PCQUIN run. The game lives in memory only, in a
// record of the game file's layout so the board screen can show it.
struct Pcquin : screens::DoorCall {
  Pcquin(doorkit::Door& door, const doorkit::StartedDoor& started, const std::string& programDir,
         char** argv, game::FileCalls& calls);

  ZeldrikRecordPaths recordPaths;

  game::GameRecord record;  // player1 Zeldrik, player2 the caller, player3 NONE
  game::BoardArray board{};
  int openingStyle = 1;
  int zeldrikTurns = 0;
};

// The greeting's face and text, the question, then the wait for the answer.
void ShowGreeting(doorkit::Door& door);
// The face's blinking while the answer is awaited, paced by the clock: the
// first picture 1.0 s after the question, a cycle of kEyeCycleMillis.
inline constexpr int64_t kEyeCycleMillis = 4400;
const std::array<std::string_view, 5>& EyePictures();
class EyeAnimation {
 public:
  // The picture (an index of EyePictures) due by `elapsedMillis` after the
  // question and not drawn yet, the latest when several are; -1 when none is.
  int Due(int64_t elapsedMillis);
  // Milliseconds from `elapsedMillis` to the next picture.
  static int64_t MillisToNext(int64_t elapsedMillis);

 private:
  int64_t drawnUpTo_ = 0;
};
// The key that answered (the face blinking meanwhile).
std::string AwaitAnswer(doorkit::Door& door);

// Zeldrik on the board screen with game number 0, the caller's who.on entry
// "Playing PC", the opening style from the clock.
void NewGame(Pcquin& p);
enum class TurnResult { kPlayOn, kGameOver };
TurnResult ZeldrikTurn(Pcquin& p);
// Returns kGameOver when the game ended; Q leaves through ReturnToLobby.
TurnResult CallerTurn(Pcquin& p);
// Counts, result message, the record, the last key, then ReturnToLobby.
[[noreturn]] void EndZeldrikGame(Pcquin& p);
// The record screen, the stand-by line, the flag file, quintara in our place.
[[noreturn]] void ReturnToLobby(Pcquin& p);

// Rewrites zeldrik.ans when pcwin.sco is newer: a PCQUIN killed between the two
// writes of a game's end left the screen of the game before.
void RepairRecordScreen(Pcquin& p);

// Never returns: every way out ends in ExitDoor or in quintara replacing us.
[[noreturn]] void RunPcquin(doorkit::Door& door, const doorkit::StartedDoor& started,
                            const std::string& programDir, char** argv);

}  // namespace opponent
