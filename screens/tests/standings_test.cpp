/*
 * Checks the standings page both as a string and as a file on disk. The first test gives
 * StandingsHtml hostile names, moves and scores and searches the page for what must and must not
 * appear. The second stores a game in a real game file, has WriteStandings read it back, and looks
 * at the page and at what is left beside it.
 */
#include "screens/standings.h"

#include <gtest/gtest.h>

#include "doorkit/testing/temp_dir.h"
#include "game/testing/real_files.h"

namespace screens {
namespace {

using doorkit::testing::Slurp;
using doorkit::testing::TempDir;

TEST(StandingsTest, EveryTextFromTheFilesIsEscapedAndEachPlayerHasHisBbs) {
  game::GameRecord inPlay = game::NewGame("<b>Ann</b>@ZEPH", 3);
  inPlay.player2 = "Bob \"B\" & Co@ORION";
  inPlay.player3 = "Cid\x1b[2J";
  inPlay.status = "12-31-2026";
  inPlay.turnName = "Bob \"B\" & Co@ORION";
  inPlay.lastMove = "Ann moved 1 to 3 <script>";
  game::GameRecord over = game::NewGame("Old Game@ZEPH", 2);
  over.status = game::kStatusOver;
  // The finished game comes first and Eve's 2 wins stand before the other player's 7, so both the
  // filtering and the sorting have work to do.
  const std::string page =
      StandingsHtml({over, inPlay}, {{"Eve@ORION", 2}, {"D\x80n \xe1'x@ZEPH", 7}},
                    {{"Fay@ZEPH", "01-02-2026"}}, "12-31-2026 12:00");

  for (const char* raw : {"<b>", "<script>", "\"B\"", "& Co", "\x1b", "'x"}) {
    EXPECT_EQ(page.find(raw), std::string::npos) << raw;
  }
  // Code page 437 bytes come out as Unicode: 0x80 as U+00C7, 0xE1 as U+00DF. The escape byte
  // becomes a blank. The last text is the open game's number: it stays 2, its place in the list,
  // although game 1 is left out.
  for (const char* shown :
       {"<td>&lt;b&gt;Ann&lt;/b&gt; (ZEPH)", "Bob &quot;B&quot; &amp; Co (ORION)", "Cid [2J",
        "&lt;script&gt;", "<td>D\u00c7n \u00df&#39;x</td><td>ZEPH</td><td>7</td>",
        "<td>Fay</td><td>ZEPH</td><td>01-02-2026</td>", "<td>2</td><td>"}) {
    EXPECT_NE(page.find(shown), std::string::npos) << shown << "\n" << page;
  }
  EXPECT_EQ(page.find("Old Game"), std::string::npos);  // a closed game is not in play
  // The most wins first.
  EXPECT_LT(page.find("D\u00c7n"), page.find("Eve"));
}

TEST(StandingsTest, WrittenThroughATemporaryFileWithTheGamesAsTheyAre) {
  TempDir dir;
  const std::string gamesPath = dir.path + "quintara.dat";
  game::GameFile games(gamesPath, game::testing::RealFiles());
  games.Create(game::NewGame("Ann@ZEPH", 2));
  const game::ScorePaths paths = game::MakeScorePaths(dir.path, "", "", "", "");
  WriteStandings(dir.path + "standings.html", gamesPath, paths, "now", game::testing::RealFiles());
  const std::string page = Slurp(dir.path + "standings.html");
  // One of two seats is taken, hence the waiting text.
  EXPECT_NE(page.find("<td>1</td><td>Ann (ZEPH)</td><td>waiting for players</td>"),
            std::string::npos)
      << page;
  EXPECT_FALSE(game::AnyTemporariesOf({dir.path + "standings.html"}));
}

}  // namespace
}  // namespace screens
