/*
 * Checks the wins and hall of fame screens byte for byte against expected text, then checks the
 * files written from them. The first tests call the text builders with fixed records in the ANSI,
 * ANSI with prompt and plain forms, and one measures the table's columns for counts of many
 * widths. The last tests work in a temporary directory, adding wins or a fame entry before the
 * screens are written, and compare the files with the same builders' output or expected text.
 */
#include "screens/bulletins.h"
#include "doorkit/testing/temp_dir.h"
#include "game/testing/real_files.h"
#include "game/testing/score_steps.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace screens {
namespace {

namespace fs = std::filesystem;
using doorkit::testing::Slurp;
using doorkit::testing::Spit;
using doorkit::testing::TempDir;
using game::FameRecord;
using game::ScoreRecord;

std::string N(int n, char c) { return std::string(static_cast<size_t>(n), c); }

// Ends each line with CR LF, the last one included, so texts made by separate calls can simply be
// joined.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The bar is 74 columns wide: 31 line characters, 15 for the title with its blanks, and 28 more.
// Both top lines add one blank on each side.
const std::string kBar = N(31, '\xc4') + " QUINTARA v1.0 " + N(28, '\xc4');
const std::string kAnsiTop =
    "\x1b[?7h\x1b[40m\x1b[2J\x1b[H\x1b[2C\x1b[0;1;41m " + kBar + " \x1b[40m";
const std::string kPlainTop = " " + kBar + " ";
const std::string k17 = N(17, ' ');
const std::string kThreshold =
    "Scorefile Will Be Reset and Top Player Entered into Hall of Fame At 10 Wins.";

// The lower count stands first on purpose of the check: the expected screens list Alice with 9
// above Bartholomew with 12, so the builder must keep the order it is given and not sort by wins.
const std::vector<ScoreRecord> kScores = {{"Alice", 9}, {"Bartholomew Q.", 12}};
const std::vector<FameRecord> kFame = {{"Alice", "01-02-2026"}, {"Bob", "12-31-2026"}};

// Each score row is 39 columns wide, like the borders: a bar, 2 blanks, the name padded to 24, a
// three-character cross, a blank, 7 columns for the count and the closing bar. The middle of the
// cross falls in column 28, counted from 0, right under the divider of the heading.
std::string AnsiWins(bool prompt) {
  std::string s = Lines({
      kAnsiTop,
      " ",
      " ",
      "\x1b[34CCURRENT WINS",
      "\x1b[21C\x1b[0;32m\xda" + N(27, '\xc4') + "\xc2" + N(9, '\xc4') + "\xbf",
      "\x1b[21C\xb3\x1b[10C\x1b[1;36mPLAYER\x1b[11C\x1b[0;32m\xb3  \x1b[1;36mWINS   \x1b[0;32m\xb3",
      "\x1b[21C\xc3" + N(27, '\xc4') + "\xc5" + N(9, '\xc4') + "\xb4",
      "\x1b[21C\xb3  \x1b[35mAlice                   \x1b[32m\xc4\xc5\xc4 \x1b[35m  9    "
      "\x1b[32m\xb3",
      "\x1b[21C\xb3  \x1b[35mBartholomew Q.          \x1b[32m\xc4\xc5\xc4 \x1b[35m 12    "
      "\x1b[32m\xb3",
      "\x1b[21C\xc0" + N(27, '\xc4') + "\xc1" + N(9, '\xc4') + "\xd9",
      " ",
      "  \x1b[1;31m" + kThreshold + "\x1b[0m",
  });
  if (prompt) s += Lines({" ", N(29, ' ') + "Press Any Key To Continue"});
  return s;
}

TEST(WinsScreenTest, GoldenForms) {
  EXPECT_EQ(WinsScreenText(kScores, 10, BulletinForm::kAnsi), AnsiWins(false));
  EXPECT_EQ(WinsScreenText(kScores, 10, BulletinForm::kAnsiWithPrompt), AnsiWins(true));
  // The plain form has no escape codes and indents with real blanks, the table by 17 instead of
  // the 21 columns skipped in the ANSI form, and the title by 32 instead of 34.
  EXPECT_EQ(WinsScreenText(kScores, 10, BulletinForm::kPlain),
            Lines({
                kPlainTop,
                " ",
                " ",
                N(32, ' ') + "CURRENT WINS",
                k17 + "\xda" + N(27, '\xc4') + "\xc2" + N(9, '\xc4') + "\xbf",
                "                 \xb3           PLAYER          \xb3  WINS   \xb3",
                k17 + "\xc3" + N(27, '\xc4') + "\xc5" + N(9, '\xc4') + "\xb4",
                k17 + "\xb3  Alice                   \xc4\xc5\xc4   9    \xb3",
                k17 + "\xb3  Bartholomew Q.          \xc4\xc5\xc4  12    \xb3",
                k17 + "\xc0" + N(27, '\xc4') + "\xc1" + N(9, '\xc4') + "\xd9",
                " ",
                "  " + kThreshold,
            }));
}

TEST(WinsScreenTest, EmptyTableStillHasItsBorders) {
  const std::string text = WinsScreenText({}, 10, BulletinForm::kPlain);
  const std::string head = k17 + "\xc3" + N(27, '\xc4') + "\xc5" + N(9, '\xc4') + "\xb4\r\n";
  const std::string foot = k17 + "\xc0" + N(27, '\xc4') + "\xc1" + N(9, '\xc4') + "\xd9\r\n";
  EXPECT_NE(text.find(head + foot), std::string::npos);
  std::string ansi = AnsiWins(true);
  // The search finds the first score row, because only those have two blanks right after the left
  // bar; the heading has an escape code there. Erasing from it up to the bottom border leaves what
  // an empty table should look like.
  const size_t from = ansi.find("\x1b[21C\xb3  ");
  ansi.erase(from, ansi.find("\x1b[21C\xc0") - from);
  EXPECT_EQ(WinsScreenText({}, 10, BulletinForm::kAnsiWithPrompt), ansi);
}

TEST(FameScreenTest, GoldenForms) {
  std::string ansi = Lines({
      kAnsiTop,
      " ",
      " ",
      "\x1b[35CHALL OF FAME",
      "\x1b[21C\x1b[0;32m\xda" + N(27, '\xc4') + "\xc2" + N(13, '\xc4') + "\xbf",
      "\x1b[21C\xb3\x1b[10C\x1b[1;36mPLAYER\x1b[11C\x1b[0;32m\xb3    \x1b[1;36mDATE     "
      "\x1b[0;32m\xb3",
      "\x1b[21C\xc3" + N(27, '\xc4') + "\xc5" + N(13, '\xc4') + "\xb4",
      "\x1b[21C\xb3  \x1b[35mAlice                   \x1b[32m\xc4\xc5\xc4 \x1b[35m01-02-2026 "
      "\x1b[32m\xb3",
      "\x1b[21C\xb3  \x1b[35mBob                     \x1b[32m\xc4\xc5\xc4 \x1b[35m12-31-2026 "
      "\x1b[32m\xb3",
      "\x1b[21C\xc0" + N(27, '\xc4') + "\xc1" + N(13, '\xc4') + "\xd9",
      " ",
  });
  EXPECT_EQ(FameScreenText(kFame, BulletinForm::kAnsi), ansi);
  EXPECT_EQ(FameScreenText(kFame, BulletinForm::kAnsiWithPrompt),
            ansi + Lines({" ", " ", N(30, ' ') + "Press Any Key To Continue"}));
  // The heading differs between the forms: DATE has 4 blanks before it and 5 after in ANSI, but 5
  // before and 4 after here. Both fill the 13 columns of the date cell.
  EXPECT_EQ(FameScreenText(kFame, BulletinForm::kPlain),
            Lines({
                kPlainTop,
                " ",
                " ",
                N(33, ' ') + "HALL OF FAME",
                k17 + "\xda" + N(27, '\xc4') + "\xc2" + N(13, '\xc4') + "\xbf",
                "                 \xb3           PLAYER          \xb3     DATE    \xb3",
                k17 + "\xc3" + N(27, '\xc4') + "\xc5" + N(13, '\xc4') + "\xb4",
                k17 + "\xb3  Alice                   \xc4\xc5\xc4 01-02-2026 \xb3",
                k17 + "\xb3  Bob                     \xc4\xc5\xc4 12-31-2026 \xb3",
                k17 + "\xc0" + N(27, '\xc4') + "\xc1" + N(13, '\xc4') + "\xd9",
                " ",
            }));
}

// The columns an ANSI terminal would put each character of a line in: colour
// codes take no room, ESC [ n C moves right.
std::string AsShown(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\x1b') {
      out += line[i];
      continue;
    }
    // Finds the letter that ends the code. For ESC [ 21 C the digits start two places after ESC,
    // so the substring is "21" and 21 blanks are added; the other codes add nothing. The line must
    // hold such a letter after each ESC, as its position is used unchecked.
    size_t end = line.find_first_of("mCJhH", i);
    if (line[end] == 'C') out += N(std::stoi(std::string(line.substr(i + 2, end - i - 2))), ' ');
    i = end;
  }
  return out;
}

TEST(WinsScreenTest, BordersStayInPlaceForAnyCount) {
  // Wide counts give up blanks before the border; the table keeps its shape.
  const std::vector<ScoreRecord> scores = {{"A", 9},    {"B", 99},    {"C", 100},    {"D", 999},
                                           {"E", 1000}, {"F", 32767}, {"G", -32768}, {"H", -5}};
  // Both forms are measured with the same offsets, counted from the table's left border, once
  // escape codes have been turned into the columns they take.
  for (BulletinForm form : {BulletinForm::kAnsi, BulletinForm::kPlain}) {
    std::istringstream text(WinsScreenText(scores, 10, form));
    std::vector<std::string> rows;
    for (std::string line; std::getline(text, line);) {
      // getline removes only the LF, so the CR must still be there; it is dropped before the
      // widths are compared.
      ASSERT_EQ(line.back(), '\r');
      line.pop_back();
      rows.push_back(AsShown(line));
    }
    const size_t table = form == BulletinForm::kAnsi ? 21 : 17;
    const std::string& top = rows[4];
    ASSERT_EQ(top.size(), table + 39);
    // Row 4 is the top border, 5 the heading, 6 the line under it, and the scores start at 7.
    // Column 28 must hold some divider character, and column 38 the right border, which is a tee
    // in row 6 and a plain bar elsewhere.
    for (size_t r = 5; r < 7 + scores.size(); ++r) {
      SCOPED_TRACE(rows[r]);
      ASSERT_EQ(rows[r].size(), top.size());
      EXPECT_NE(rows[r][table + 28], ' ');
      EXPECT_EQ(rows[r][table + 38], r == 6 ? '\xb4' : '\xb3');
    }
    // Up to three digits are right-aligned to one column, so 9 and 100 end in the same place.
    // Longer counts grow to the right and use up the trailing blanks: 32767 leaves two of them and
    // -32768 one.
    EXPECT_EQ(rows[7].substr(table + 29, 9), "\xc4   9    ");
    EXPECT_EQ(rows[9].substr(table + 30, 8), " 100    ");
    EXPECT_EQ(rows[11].substr(table + 30, 8), " 1000   ");
    EXPECT_EQ(rows[12].substr(table + 30, 8), " 32767  ");
    EXPECT_EQ(rows[13].substr(table + 30, 8), " -32768 ");
    EXPECT_EQ(rows[14].substr(table + 30, 8), "  -5    ");
  }
}

// --- writing the files ---------------------------------------------------------

const game::FileAccess kFiles = game::testing::RealFiles();

TEST(WriteScreensTest, WinsFromTheScoreFileWithoutCreatingIt) {
  TempDir dir;
  game::ScorePaths p = game::MakeScorePaths(dir.path, dir.path + "W.ANS", dir.path + "W.ASC",
                                            dir.path + "F.ANS", dir.path + "F.ASC");
  // With no score file the screens must still be written, showing an empty table, and reading must
  // not create the file.
  WriteWinsScreens(p, 10, kFiles);
  EXPECT_FALSE(fs::exists(p.scoreFile));
  EXPECT_EQ(Slurp(p.oneAns), WinsScreenText({}, 10, BulletinForm::kAnsiWithPrompt));

  // One win each first fixes the stored order, Alice before Bartholomew. The loops then bring them
  // to 1 + 8 = 9 and 1 + 11 = 12, the same records as kScores, so the golden text applies. The 20
  // given to AddWin lies above both totals.
  game::testing::AddWin(p, "Alice", 20, kFiles);
  game::testing::AddWin(p, "Bartholomew Q.", 20, kFiles);
  for (int i = 0; i < 8; ++i) game::testing::AddWin(p, "Alice", 20, kFiles);
  for (int i = 0; i < 11; ++i) game::testing::AddWin(p, "Bartholomew Q.", 20, kFiles);
  WriteWinsScreens(p, 10, kFiles);
  WriteWinsScreens(p, 10, kFiles);  // a tie: the same screens again
  const std::vector<ScoreRecord> stored = game::ReadScores(p.scoreFile, kFiles);
  EXPECT_EQ(Slurp(p.winsAnsi), AnsiWins(false));
  EXPECT_EQ(Slurp(p.oneAns), AnsiWins(true));
  EXPECT_EQ(Slurp(p.winsAscii), WinsScreenText(stored, 10, BulletinForm::kPlain));
  size_t files = 0;
  // The four are the score file, the two wins bulletins and the wins screen with the prompt; the
  // fame files have not been written yet.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++files;
  EXPECT_EQ(files, 4u);  // no temporary file left behind
}

TEST(WriteScreensTest, AnUnwritableBulletinIsSkipped) {
  TempDir dir;
  // The directory "nodir" is not created, so both ANSI bulletins fail to open, and the plain wins
  // bulletin has an empty path. The screens with the prompt and the plain fame bulletin must be
  // written all the same, which shows that one failure does not stop the rest.
  game::ScorePaths p = game::MakeScorePaths(dir.path, dir.path + "nodir/W.ANS", "",
                                            dir.path + "nodir/F.ANS", dir.path + "F.ASC");
  WriteWinsScreens(p, 5, kFiles);
  EXPECT_TRUE(fs::exists(p.oneAns));
  game::testing::EnterHallOfFame(p, "Alice", "01-02-2026", kFiles);
  WriteFameScreens(p, game::RealFileCalls());
  EXPECT_EQ(Slurp(p.twoAns),
            FameScreenText({{"Alice", "01-02-2026"}}, BulletinForm::kAnsiWithPrompt));
  EXPECT_EQ(Slurp(p.fameAscii), FameScreenText({{"Alice", "01-02-2026"}}, BulletinForm::kPlain));
  EXPECT_FALSE(fs::exists(p.oneAns));  // the period's wins screen went with the reset
}

}  // namespace
}  // namespace screens
