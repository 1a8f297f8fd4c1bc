// The current-wins and hall-of-fame screens: the two bulletins at the sysop's
// paths and 1.ans / 2.ans in the program directory.
#pragma once

#include <string>
#include <vector>

#include "game/game_end.h"
#include "game/scores.h"

namespace screens {

enum class BulletinForm { kAnsi, kAnsiWithPrompt, kPlain };

std::string WinsScreenText(const std::vector<game::ScoreRecord>& records, int fameWins,
                           BulletinForm form);
std::string FameScreenText(const std::vector<game::FameRecord>& records, BulletinForm form);

void WriteWinsScreens(const game::ScorePaths& paths, int fameWins, const game::FileAccess& files);
void WriteFameScreens(const game::ScorePaths& paths, game::FileCalls& calls);
// The screens at the end of a game, from the files as the end left them: the
// current-wins set, or, when the win ended the period, the hall-of-fame set with
// the current-wins set removed.
void WriteEndScreens(const game::ScorePaths& paths, int fameWins, const game::EndedScores& ended,
                     game::FileCalls& calls);
// The same at the paths and threshold of the node whose game ended, through the
// system's calls.
void WriteEndScreensOfEnd(const game::EndedScores& ended);

}  // namespace screens
