// The league's standings as one HTML page a web server can serve and member BBSes
// can link: the current wins, the hall of fame, the games in play, and the BBS each
// player calls from. Written beside the bulletins, and whenever the games change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/game_record.h"
#include "game/scores.h"

namespace screens {

// The page. Every text from the files is cleaned, turned from code page 437 into
// UTF-8 and escaped for HTML.
std::string StandingsHtml(const std::vector<game::GameRecord>& games,
                          const std::vector<game::ScoreRecord>& wins,
                          const std::vector<game::FameRecord>& fame, std::string_view updated);
// Text made safe for HTML: & < > " ' as entities.
std::string HtmlEscaped(std::string_view utf8);

// Reads the games, the scores and the hall of fame and replaces the page at
// `path` through a temporary file and a rename. Nothing when `path` is empty.
void WriteStandings(const std::string& path, const std::string& gameFile,
                    const game::ScorePaths& paths, std::string_view updated,
                    const game::FileAccess& files);

}  // namespace screens
