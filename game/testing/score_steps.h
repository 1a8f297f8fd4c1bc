// The score files' changes one at a time, as the end of a game makes them in one
// journalled sequence: for tests that fill the files, or race nodes on them,
// without playing games to their end.
#pragma once

#include <string_view>

#include "game/scores.h"
#include "game/shared_file.h"

namespace game::testing {

// One win for `winner` (trimmed name). True when the threshold was reached; then
// the score file is already gone (deleted under its lock) and EnterHallOfFame
// must follow.
bool AddWin(const ScorePaths& paths, std::string_view winner, int fameWins,
            const FileAccess& files);
// The hall-of-fame entry of a period's winner; the screens of the period go.
void EnterHallOfFame(const ScorePaths& paths, std::string_view winner, std::string_view today,
                     const FileAccess& files);

}  // namespace game::testing
