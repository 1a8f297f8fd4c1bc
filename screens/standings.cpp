/*
 * Builds an HTML page of wins, hall of fame and running games from the league's records, and
 * replaces the page on disk. WriteStandings reads the three sources and hands them to
 * StandingsHtml, which touches no file and so can be called with records made in memory. Text from
 * the records goes through Shown on its way into the page; a stored name is first split into
 * player and BBS, so each part is converted on its own.
 */
#include "screens/standings.h"

#include <algorithm>

#include "doorkit/base/outside_text.h"
#include "doorkit/platform/console.h"

namespace screens {

namespace {

// The order matters: trimming and cleaning work on the stored code page 437 bytes, and escaping
// comes last, so that the entities it adds are not themselves altered.
std::string Shown(std::string_view cp437) {
  return HtmlEscaped(doorkit::Cp437ToUtf8(doorkit::CleanText(game::Trimmed(cp437))));
}

// "Ann Other@ZEPH": the BBS a player calls from is the tag after the last "@";
// a name without one is a caller of the hub's own board.
std::pair<std::string, std::string> NameAndBbs(std::string_view stored) {
  // Trimmed before the split, so that padding after the name does not end up in the tag. "Ann@"
  // gives an empty tag, the same as a name without "@".
  const std::string name = game::Trimmed(stored);
  const size_t at = name.rfind('@');
  if (at == std::string::npos) return {name, ""};
  return {name.substr(0, at), name.substr(at + 1)};
}

std::string PlayerCells(std::string_view stored) {
  auto [name, bbs] = NameAndBbs(stored);
  return "<td>" + Shown(name) + "</td><td>" + Shown(bbs) + "</td>";
}

// An empty field and the two seat markers count as no player. Trimming first lets a padded marker
// match too.
bool Seated(std::string_view field) {
  const std::string t = game::Trimmed(field);
  return !t.empty() && t != game::kOpenSeat && t != game::kNoSeat;
}

}  // namespace

std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // One pass over the bytes, so an added "&" is not escaped again: "<" becomes "&lt;", not
  // "&amp;lt;". Bytes of multi-byte UTF-8 characters never equal these five and pass through
  // unchanged.
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string StandingsHtml(const std::vector<game::GameRecord>& games,
                          const std::vector<game::ScoreRecord>& wins,
                          const std::vector<game::FameRecord>& fame, std::string_view updated) {
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Quintara league standings</title>\n</head>\n<body>\n"
      "<h1>Quintara league standings</h1>\n<p>Updated " +
      HtmlEscaped(updated) + "</p>\n";

  std::vector<game::ScoreRecord> sorted = wins;
  // Most wins first; the stable sort leaves players with equal wins in the order they were passed
  // in.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.wins > b.wins; });
  h += "<h2>Current wins</h2>\n<table>\n<tr><th>Player</th><th>BBS</th><th>Wins</th></tr>\n";
  for (const game::ScoreRecord& r : sorted) {
    h += "<tr>" + PlayerCells(r.name) + "<td>" + std::to_string(r.wins) + "</td></tr>\n";
  }
  h += "</table>\n";

  h += "<h2>Hall of fame</h2>\n<table>\n<tr><th>Player</th><th>BBS</th><th>Date</th></tr>\n";
  for (const game::FameRecord& r : fame) {
    h += "<tr>" + PlayerCells(r.name) + "<td>" + Shown(r.date) + "</td></tr>\n";
  }
  h += "</table>\n";

  h += "<h2>Games in play</h2>\n<table>\n<tr><th>Game</th><th>Players</th><th>Turn</th>"
       "<th>Last move</th></tr>\n";
  // The number shown is the record's position plus one, and finished games are skipped without
  // renumbering: if the second of three is over, the table lists games 1 and 3.
  for (size_t i = 0; i < games.size(); ++i) {
    const game::GameRecord& g = games[i];
    if (game::IsOver(g)) continue;
    std::string players;
    for (const std::string* seat : {&g.player1, &g.player2, &g.player3}) {
      if (!Seated(*seat)) continue;
      auto [name, bbs] = NameAndBbs(*seat);
      if (!players.empty()) players += ", ";
      players += Shown(name) + (bbs.empty() ? "" : " (" + Shown(bbs) + ")");
    }
    const bool waiting = game::IsWaiting(g);
    h += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + players + "</td><td>" +
         (waiting ? std::string("waiting for players") : Shown(g.turnName)) + "</td><td>" +
         (waiting ? std::string() : Shown(g.lastMove)) + "</td></tr>\n";
  }
  h += "</table>\n</body>\n</html>\n";
  return h;
}

void WriteStandings(const std::string& path, const std::string& gameFile,
                    const game::ScorePaths& paths, std::string_view updated,
                    const game::FileAccess& files) {
  if (path.empty()) return;
  const game::GameFile games(gameFile, files);
  // The whole page is built before the replacement starts, so the old page stays in place while
  // the records are being read.
  game::ReplaceFileAtomically(
      path,
      StandingsHtml(games.ReadAll(), game::ReadScores(paths.scoreFile, files),
                    game::ReadFame(paths.fameFile, files.calls), updated),
      files.calls);
}

}  // namespace screens
