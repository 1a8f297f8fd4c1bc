#include "screens/bulletins.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "doorkit/base/outside_text.h"
#include "doorkit/base/text_pieces.h"
#include "game/shared_file.h"

namespace screens {

namespace {

constexpr char kCrLf[] = "\r\n";

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// Exactly `width` characters: padded with blanks or cut. The texts are record
// fields any node may have written, and the BBS shows these files to everyone.
std::string Field(std::string_view text, int width) {
  std::string out = doorkit::CleanText(text.substr(0, std::min<size_t>(text.size(), width)));
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

// The wins column: right-aligned in three characters, then four blanks before the
// border. Wider counts (100 and more) eat into those blanks, so the right border
// stays in its column for every 16-bit count.
std::string WinsColumn(int wins) {
  std::string digits = doorkit::NumText(wins);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  const int after = std::max(1, 7 - static_cast<int>(digits.size()));
  return digits + Repeat(' ', after);
}

struct Table {
  bool ansi;
  int rightWidth;  // 9 for wins, 13 for dates

  std::string Border(char left, char mid, char right, bool first) const {
    std::string s = ansi ? (first ? "\x1b[21C\x1b[0;32m" : "\x1b[21C") : Repeat(' ', 17);
    return s + left + Repeat('\xc4', 27) + mid + Repeat('\xc4', rightWidth) + right;
  }
};

void Add(std::string& out, std::string_view line) {
  out += line;
  out += kCrLf;
}

void AddTop(std::string& out, bool ansi, std::string_view ansiTitle, std::string_view plainTitle) {
  if (ansi) {
    // The BBS may show the file with the cursor anywhere: the clear homes it too.
    Add(out, "\x1b[?7h\x1b[40m\x1b[2J\x1b[H\x1b[2C\x1b[0;1;41m " + Repeat('\xc4', 31) +
                 " QUINTARA v1.0 " + Repeat('\xc4', 28) + " \x1b[40m");
  } else {
    Add(out, " " + Repeat('\xc4', 31) + " QUINTARA v1.0 " + Repeat('\xc4', 28) + " ");
  }
  Add(out, " ");
  Add(out, " ");
  Add(out, ansi ? ansiTitle : plainTitle);
}

}  // namespace

namespace {

// One entry of a bulletin's table: the name, then the right column's text.
struct TableRow {
  std::string name;
  std::string right;
};

// Both bulletins' top, column heads, rows and bottom edge, then a blank line.
struct TableForm {
  int rightWidth;  // 9 for wins, 13 for dates
  std::string_view ansiTitle, plainTitle;
  std::string_view ansiHeads, plainHeads;
};

std::string TableText(bool ansi, const TableForm& form, const std::vector<TableRow>& rows) {
  const Table t{ansi, form.rightWidth};
  std::string out;
  AddTop(out, ansi, form.ansiTitle, form.plainTitle);
  Add(out, t.Border('\xda', '\xc2', '\xbf', true));
  Add(out, ansi ? form.ansiHeads : form.plainHeads);
  Add(out, t.Border('\xc3', '\xc5', '\xb4', false));
  for (const TableRow& r : rows) {
    if (ansi) {
      Add(out, "\x1b[21C\xb3  \x1b[35m" + r.name + "    \x1b[32m\xc4\xc5\xc4 \x1b[35m" + r.right +
                   "\x1b[32m\xb3");
    } else {
      Add(out, Repeat(' ', 17) + "\xb3  " + r.name + "    \xc4\xc5\xc4 " + r.right + "\xb3");
    }
  }
  Add(out, t.Border('\xc0', '\xc1', '\xd9', false));
  Add(out, " ");
  return out;
}

}  // namespace

std::string WinsScreenText(const std::vector<game::ScoreRecord>& records, int fameWins,
                           BulletinForm form) {
  const bool ansi = form != BulletinForm::kPlain;
  std::vector<TableRow> rows;
  for (const game::ScoreRecord& r : records)
    rows.push_back({Field(r.name, 20), WinsColumn(r.wins)});
  std::string out = TableText(ansi,
                              {9, "\x1b[34CCURRENT WINS", Repeat(' ', 32) + "CURRENT WINS",
                               "\x1b[21C\xb3\x1b[10C\x1b[1;36mPLAYER\x1b[11C\x1b[0;32m\xb3  "
                               "\x1b[1;36mWINS   \x1b[0;32m\xb3",
                               "                 \xb3           PLAYER          \xb3  WINS   \xb3"},
                              rows);
  const std::string threshold = doorkit::SignedNumText(fameWins);
  if (ansi) {
    Add(out, "  \x1b[1;31mScorefile Will Be Reset and Top Player Entered into Hall of Fame At" +
                 threshold + " Wins.\x1b[0m");
  } else {
    Add(out, "  Scorefile Will Be Reset and Top Player Entered into Hall of Fame At" + threshold +
                 " Wins.");
  }
  if (form == BulletinForm::kAnsiWithPrompt) {
    Add(out, " ");
    Add(out, Repeat(' ', 29) + "Press Any Key To Continue");
  }
  return out;
}

std::string FameScreenText(const std::vector<game::FameRecord>& records, BulletinForm form) {
  std::vector<TableRow> rows;
  for (const game::FameRecord& r : records)
    rows.push_back({Field(r.name, 20), Field(r.date, 10) + " "});
  std::string out =
      TableText(form != BulletinForm::kPlain,
                {13, "\x1b[35CHALL OF FAME", Repeat(' ', 33) + "HALL OF FAME",
                 "\x1b[21C\xb3\x1b[10C\x1b[1;36mPLAYER\x1b[11C\x1b[0;32m\xb3    \x1b[1;36mDATE     "
                 "\x1b[0;32m\xb3",
                 "                 \xb3           PLAYER          \xb3     DATE    \xb3"},
                rows);
  if (form == BulletinForm::kAnsiWithPrompt) {
    Add(out, " ");
    Add(out, " ");
    Add(out, Repeat(' ', 30) + "Press Any Key To Continue");
  }
  return out;
}

namespace {

// The BBS shows these files without a lock, so each is replaced whole. A path the
// sysop configured that cannot be written is skipped: the game goes on, the
// other screens are still written, and the sysop reads why on standard error.
void WriteScreen(const std::string& path, const std::string& text, game::FileCalls& calls) {
  if (path.empty()) return;
  try {
    game::ReplaceFileAtomically(path, text, calls);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: bulletin not written: %s\n", program_invocation_short_name, e.what());
  }
}

}  // namespace

void WriteWinsScreens(const game::ScorePaths& paths, int fameWins, const game::FileAccess& files) {
  std::vector<game::ScoreRecord> records;
  try {
    records = game::ReadScores(paths.scoreFile, files);
  } catch (const game::FileError&) {
    // Better the last good screens than a table emptied by a read error.
    return;
  }
  WriteScreen(paths.winsAnsi, WinsScreenText(records, fameWins, BulletinForm::kAnsi), files.calls);
  WriteScreen(paths.oneAns, WinsScreenText(records, fameWins, BulletinForm::kAnsiWithPrompt),
              files.calls);
  WriteScreen(paths.winsAscii, WinsScreenText(records, fameWins, BulletinForm::kPlain),
              files.calls);
}

void WriteFameScreens(const game::ScorePaths& paths, game::FileCalls& calls) {
  const std::vector<game::FameRecord> records = game::ReadFame(paths.fameFile, calls);
  WriteScreen(paths.fameAnsi, FameScreenText(records, BulletinForm::kAnsi), calls);
  WriteScreen(paths.twoAns, FameScreenText(records, BulletinForm::kAnsiWithPrompt), calls);
  WriteScreen(paths.fameAscii, FameScreenText(records, BulletinForm::kPlain), calls);
}

void WriteEndScreens(const game::ScorePaths& paths, int fameWins, const game::EndedScores& ended,
                     game::FileCalls& calls) {
  if (!ended.periodEnded) {
    WriteScreen(paths.winsAnsi, WinsScreenText(ended.scores, fameWins, BulletinForm::kAnsi), calls);
    WriteScreen(paths.oneAns, WinsScreenText(ended.scores, fameWins, BulletinForm::kAnsiWithPrompt),
                calls);
    WriteScreen(paths.winsAscii, WinsScreenText(ended.scores, fameWins, BulletinForm::kPlain),
                calls);
    return;
  }
  // The next period's screens come with its first game end.
  for (const std::string* p : {&paths.winsAnsi, &paths.winsAscii, &paths.oneAns}) {
    if (!p->empty()) calls.Unlink(p->c_str());
  }
  WriteScreen(paths.fameAnsi, FameScreenText(ended.fame, BulletinForm::kAnsi), calls);
  WriteScreen(paths.twoAns, FameScreenText(ended.fame, BulletinForm::kAnsiWithPrompt), calls);
  WriteScreen(paths.fameAscii, FameScreenText(ended.fame, BulletinForm::kPlain), calls);
}

void WriteEndScreensOfEnd(const game::EndedScores& ended) {
  WriteEndScreens(ended.paths, ended.fameWins, ended, game::RealFileCalls());
}

}  // namespace screens
