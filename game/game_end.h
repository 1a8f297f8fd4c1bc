// The end of a game between callers: the game closed, the win counted, the
// hall-of-fame entry and the bulletins, done so that a program killed at any
// point, or a disk that is full, never loses a win or a score period and never
// counts one twice.
//
// Before anything changes, an end journal (quintara.end beside quintara.dat)
// is written with the closed record and what quintara.sco and hofsco.dat held;
// it is removed when all is written. The whole end runs under the game file's
// lock (then quintara.sco's, then hofsco.dat's), and every holder of that lock
// that changes the scores first completes a journal it finds. So the files are
// always as the journal found them or as the end leaves them, and completing is
// doing what is not yet done:
//   the record is not the closed one: the game was never closed, nothing counts;
//   quintara.sco still holds what it held: the win goes in;
//   hofsco.dat still has its old count: the entry goes in;
//   the bulletins are written again from the files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/game_record.h"
#include "game/scores.h"
#include "game/shared_file.h"

namespace game {

struct GameEnd {
  int64_t number = 0;
  GameRecord closed;   // the record as it is written, status "OVER"
  std::string winner;  // trimmed; empty after a tie
  std::string today;   // mm-dd-yyyy, the hall-of-fame entry's date
  int fameWins = 0;
};

// What the bulletins are written from once the files hold the end.
struct EndedScores {
  ScorePaths paths;  // where the ending node's screens go
  int fameWins = 0;
  bool periodEnded = false;
  std::vector<ScoreRecord> scores;  // the period's after the win; none once it ended
  std::vector<FameRecord> fame;     // read when the period ended
};
using WriteEndScreens = std::function<void(const EndedScores&)>;

// The moments after each file-changing step, for tests that end a program there.
enum class EndStep {
  kBegun,
  kJournalWritten,
  kGameClosed,
  kScoresWritten,
  kFameWritten,
  kScreensWritten,
  kDone,
};
using EndStepHook = std::function<void(EndStep)>;

enum class EndResult { kGameChanged, kFinished, kPeriodEnded };

// Closes game `end.number` when `unchanged` accepts its record as read under the
// lock (kGameChanged otherwise: another node got there first, nothing is
// written), then counts the win and writes the screens. A FileError after the
// game was closed leaves the journal for the next completion: the win waits.
EndResult FinishGameRecord(const std::string& gameFile, const ScorePaths& paths, const GameEnd& end,
                           const std::function<bool(const GameRecord&)>& unchanged,
                           const WriteEndScreens& screens, const FileAccess& files,
                           const EndStepHook& hook = {});

// Completes an end that a killed or failed program left; true when there was one.
bool CompletePendingGameEnd(const std::string& gameFile, const ScorePaths& paths,
                            const WriteEndScreens& screens, const FileAccess& files,
                            const EndStepHook& hook = {});

// The same for a program that already holds the game file's lock (`games`), as
// QNTMAINT does for its whole run. `bulletinPathsKnown`: `paths` hold the
// configured bulletins (a door's); a journal of an older door that names none is
// otherwise left for a door. True when an end was completed.
bool CompletePendingGameEndHeld(LockedFile& games, const std::string& gameFile,
                                const ScorePaths& paths, bool bulletinPathsKnown,
                                const WriteEndScreens& screens, const FileAccess& files,
                                const EndStepHook& hook = {});

std::string GameEndJournalPath(const std::string& gameFile);
// The game a pending end journal closes: its record is not reused meanwhile.
std::optional<int64_t> PendingGameEndNumber(const std::string& gameFile, FileCalls& calls);

}  // namespace game
