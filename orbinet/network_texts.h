// The Orbinet network's own texts: its information screens, its conferences with
// their echo tags, the Tolvane league's games, and where applications go.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace orbinet {

struct InfoPage {
  std::string_view title;
  std::vector<std::string_view> lines;  // at most kInfoLinesPerPage
};
inline constexpr int kInfoLinesPerPage = 18;

const std::vector<InfoPage>& RulesScreen();
const std::vector<InfoPage>& ConferenceScreen();
const std::vector<InfoPage>& AboutScreen();

struct Conference {
  std::string_view name;  // as listed on the screen
  std::string_view tag;   // the echo tag written to the application
};
inline constexpr int kRequiredConferences = 2;
inline constexpr int kOptionalConferences = 22;
// The two that every member carries, then the optional ones in the list's order.
const std::array<Conference, kRequiredConferences + kOptionalConferences>& Conferences();
inline constexpr std::string_view kAllConferencesEntry = "ALL Orbinet Conferences";

inline constexpr int kLeagueGames = 8;
const std::array<std::string_view, kLeagueGames>& LeagueGames();

// The closing screen's addresses, each a whole line from its first column.
const std::array<std::string_view, 2>& CoordinatorLines();  // rows 8 and 9
const std::array<std::string_view, 4>& UploadBbsLines();    // rows 13 to 16

}  // namespace orbinet
