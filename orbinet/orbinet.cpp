// The screens and dialogues of ORBINET. Rows and columns are the text screen's,
// 1-based; colours are PC colour numbers.
#include "orbinet/orbinet.h"

#include <array>
#include <string_view>

#include "doorkit/base/text_pieces.h"
#include "doorkit/idioms.h"

namespace orbinet {

namespace {

using doorkit::Colour;
using enum doorkit::Colour;
using doorkit::Upper;
using doorkit::WriteAt;

// A box line is two edge characters, 67 inner ones and two edge characters: columns 5 to 75, with
// the inside on 7 to 73. FormFields measures its widths against that right end, so the form's
// layout follows a change here.
constexpr int kBoxCol = 5;
constexpr int kBoxInner = 67;
constexpr int kBoxInnerRight = kBoxCol + 2 + kBoxInner - 1;  // column 73
// Each entry is a three-character mark and a name. The left column has 33 places, 8 to 40, before
// the right one begins, so mark and name together must stay below that.
constexpr int kLeftEntryCol = 8, kRightEntryCol = 41;

const std::string kPictureName = "orbn.gph";

// An empty answer gives '\0', which matches no letter: Confirm then falls to its default and
// AskMark leaves the entry unmarked.
char FirstUpper(const std::string& s) { return s.empty() ? '\0' : Upper(s[0]); }

// One line of a box: its edges and 67 characters between them.
void BoxLine(doorkit::Door& door, int row, std::string_view inner = {}) {
  // Text beyond 67 characters is cut and shorter text is filled with blanks, so the right edge
  // keeps its column and the whole row is repainted.
  std::string middle(inner.substr(0, kBoxInner));
  middle.resize(kBoxInner, ' ');
  WriteAt(door, row, kBoxCol, kBlack, kWhite, "\xfe\xb3" + middle + "\xb3\xfe");
}

void BoxSeparator(doorkit::Door& door, int row) {
  WriteAt(door, row, kBoxCol, kBlack, kWhite,
          "\xfe\xc3" + std::string(kBoxInner, '-') + "\xb4\xfe");
}

// The text must not be longer than the box is wide, since a negative count of blanks would turn
// into a huge size_t. "Orbinet/Tolvane Application" has 27 characters, so (67 - 27) / 2 puts 20
// blanks before it.
std::string Centred(std::string_view text) {
  std::string line(static_cast<size_t>((kBoxInner - static_cast<int>(text.size())) / 2), ' ');
  return line + std::string(text);
}

// A box from `top` to `bottom`: blank lines, separators on `separators`, the
// title centred on `titleRow`.
void DrawBox(doorkit::Door& door, int top, int bottom, std::initializer_list<int> separators,
             int titleRow, std::string_view title) {
  for (int row = top; row <= bottom; ++row) {
    bool separator = false;
    // A separator wins over the title: if titleRow is also in the list, the title is not drawn.
    for (int s : separators) separator = separator || s == row;
    if (separator) {
      BoxSeparator(door, row);
    } else {
      BoxLine(door, row, row == titleRow ? Centred(title) : std::string());
    }
  }
}

// Returns true with the picture up. On failure it returns false, with the message both on the text
// screen and in `failure`, which RunOrbinet passes up to its caller. The file is read again on
// each return to the menu.
bool ShowPicture(doorkit::Door& door, PictureScreen& screen, const std::string& dir,
                 std::vector<std::string>& failure) {
  door.SetColor(kWhite, kBlack);
  door.ClearScreen();
  PictureResult loaded = LoadPicture(dir + "/" + kPictureName);
  if (loaded.code != kGifOk) {
    failure = FailureMessage(loaded.code);
    door.GotoXY(1, 1);
    for (const std::string& line : failure) door.PrintLine(line);
    return false;
  }
  // The blank text screen goes out first, so that nothing paints over the picture.
  door.ReleaseTimeSlice();
  screen.Show(loaded.picture);
  return true;
}

char MenuKey(doorkit::Door& door) {
  // Other keys are dropped without any output, so the picture stays untouched until one of the
  // five letters comes, in either case.
  for (;;) {
    const std::string key = door.WaitKey();
    if (key.empty() || key[0] == '\0') continue;  // an extended key
    const char c = Upper(key[0]);
    if (c == 'R' || c == 'C' || c == 'A' || c == 'F' || c == 'E') return c;
  }
}

void InformationScreen(doorkit::Door& door, const std::vector<InfoPage>& pages) {
  for (size_t i = 0; i < pages.size(); ++i) {
    door.SetColor(kWhite, kBlack);
    door.ClearScreen();
    door.GotoXY(2, 1);
    door.SetColor(kYellow, kBlack);
    door.PrintText(door.CenterText(pages[i].title));
    door.SetColor(kCyan, kBlack);
    // Up to 18 lines fit from here: the last would land on row 21, and row 22 belongs to the
    // prompt.
    int row = 4;
    for (std::string_view line : pages[i].lines) {
      door.GotoXY(row++, 1);
      door.PrintText(line);
    }
    const bool last = i + 1 == pages.size();
    door.GotoXY(22, 1);
    door.SetColor(kYellow, kBlack);
    door.PrintText(last ? "                                 Press Any Key"
                        : "                                 MORE Y/n ");
    const std::string key = door.WaitKey();
    if (last) return;
    // Only N leaves early; Enter or any other key counts as yes and turns the page.
    if (key == "N" || key == "n") return;
  }
}

// Writes a key letter in yellow between brackets in cyan, then its word.
void Choice(doorkit::Door& door, int col, char key, std::string_view word) {
  // `col` is the place of the letter, and its bracket goes one column before. The question in
  // AskType ends at column 27, so 29 for C puts the bracket on 28 and the word after 30.
  WriteAt(door, 5, col - 1, kCyan, kBlack, "(");
  WriteAt(door, 5, col, kYellow, kBlack, std::string(1, key));
  WriteAt(door, 5, col + 1, kCyan, kBlack, std::string(")") + std::string(word));
}

// One key, as in the picture menu: nothing to confirm with Enter.
std::optional<ApplicationType> AskType(doorkit::Door& door) {
  door.SetColor(kWhite, kBlack);
  door.ClearScreen();
  WriteAt(door, 5, 1, kCyan, kBlack, "What are you applying for? ");
  Choice(door, 29, 'C', " Orbinet");
  Choice(door, 47, 'L', " Tolvane");
  Choice(door, 60, 'B', "oth");
  Choice(door, 68, 'Q', "uit");
  door.GotoXY(5, 75);
  door.SetColor(kYellow, kBlack);
  door.PrintText(">");
  for (;;) {
    const std::string key = door.WaitKey();
    // An empty or longer key string becomes '\0' and so falls to the default, which keeps key[0]
    // from being taken for a choice.
    switch (key.size() == 1 ? Upper(key[0]) : '\0') {
      case 'C':
        return ApplicationType::kNetwork;
      case 'L':
        return ApplicationType::kLeague;
      case 'B':
        return ApplicationType::kBoth;
      case 'Q':
        return std::nullopt;
      default:
        break;  // no such choice: the question stands
    }
  }
}

// kAgain stays inside the form and list loops, which redraw and ask anew; callers of those see
// only true for accept and false for quit.
enum class Verdict { kAccept, kAgain, kQuit };

Verdict Confirm(doorkit::Door& door, int row) {
  door.GotoXY(row, 8);
  door.SetColor(kYellow, kBlack);
  std::string answer;
  door.InputLine("Is the above correct? (Y)es, accept   (N)o, start over   (Q)uit ", answer,
                 kYellow, kBlack, 7);
  switch (FirstUpper(answer)) {
    case 'N':
      return Verdict::kAgain;
    case 'Q':
      return Verdict::kQuit;
    // Everything but N and Q accepts, a bare Enter included.
    default:
      return Verdict::kAccept;
  }
}

// The answers are not cleared when the sysop starts over, so InputLine is handed the earlier ones
// again. The lists, in contrast, reset their marks each round.
bool FillForm(doorkit::Door& door, Answers& answers) {
  for (;;) {
    door.SetColor(kWhite, kBlack);
    door.ClearScreen();
    // The box comes before the labels because it paints whole rows and would wipe them out.
    DrawBox(door, 3, 18, {4, 17}, 5, "Orbinet/Tolvane Application");
    for (const FormField& f : FormFields()) {
      // The label ends just before the field's column: "BBS Name:" has 9 characters and its field
      // is at 17, so it starts at 8 and the prompt follows on 17.
      const int labelCol = f.col - static_cast<int>(std::string_view(f.label).size());
      WriteAt(door, f.row, labelCol, kBlack, kWhite, f.label);
    }
    for (size_t i = 0; i < FormFields().size(); ++i) {
      const FormField& f = FormFields()[i];
      door.GotoXY(f.row, f.col);
      door.SetColor(kRed, kWhite);
      door.InputLine(">", answers[i], kRed, kWhite, f.width);
      // Blanks out the ">" once the field is done, so that only the field being asked carries one.
      WriteAt(door, f.row, f.col, kWhite, kWhite, " ");
      if (static_cast<int>(i) == kLastName) answers[i] = LastNameOrNoName(answers[i]);
    }
    const Verdict verdict = Confirm(door, 20);
    if (verdict != Verdict::kAgain) return verdict == Verdict::kAccept;
  }
}

// `col` is the first of the mark's three places. The X goes to col + 1 and the name starts at col
// + 3.
struct Entry {
  int row, col;
};

// Asks one entry at its mark: true when it was marked with an X.
bool AskMark(doorkit::Door& door, Entry e) {
  door.GotoXY(e.row, e.col + 1);
  door.SetColor(kRed, kWhite);
  std::string answer;
  door.InputLine("?", answer, kRed, kWhite, 1);
  const bool marked = FirstUpper(answer) == 'X';
  // The prompt and the answer were written over the mark, so its last two places are painted
  // again; the first was never touched.
  if (marked) {
    WriteAt(door, e.row, e.col + 1, kRed, kWhite, "X");
    WriteAt(door, e.row, e.col + 2, kBlack, kWhite, "_");
  } else {
    WriteAt(door, e.row, e.col + 1, kBlack, kWhite, "__");
  }
  return marked;
}

void ListHeading(doorkit::Door& door, int bottom, std::string_view title) {
  door.SetColor(kWhite, kBlack);
  door.ClearScreen();
  DrawBox(door, 3, bottom, {4, 7}, 5, title);
  WriteAt(door, 6, 19, kRed, kWhite, "PLACE AN  X  BESIDE THOSE YOU WISH TO CARRY");
}

// Left column: the all entry, the two required ones, then ten optional ones;
// the right column holds the other twelve.
Entry ConferenceEntry(int optional) {
  // Optional 0 lands on row 11, below the all entry and the two required ones, and optional 9 on
  // row 20. Optional 10 starts the right column on row 8, and optional 21 ends it on row 19.
  constexpr int kLeftOptional = 10;
  if (optional < kLeftOptional) return {8 + 1 + kRequiredConferences + optional, kLeftEntryCol};
  return {8 + optional - kLeftOptional, kRightEntryCol};
}

bool ChooseConferences(doorkit::Door& door, Application& app) {
  for (;;) {
    ListHeading(door, 21, "Orbinet Conferences");
    WriteAt(door, 8, kLeftEntryCol, kBlack, kWhite, "___" + std::string(kAllConferencesEntry));
    for (int i = 0; i < kRequiredConferences; ++i) {
      WriteAt(door, 9 + i, kLeftEntryCol, kBlack, kWhite,
              "_X_" + std::string(Conferences()[i].name));
    }
    for (int i = 0; i < kOptionalConferences; ++i) {
      const Entry e = ConferenceEntry(i);
      WriteAt(door, e.row, e.col, kBlack, kWhite,
              "___" + std::string(Conferences()[kRequiredConferences + i].name));
    }
    // Marks of an earlier round must not survive a "start over". With the all entry marked, the
    // loop below asks nothing and these stay false, so allConferences alone carries the choice.
    app.conferences.fill(false);
    app.allConferences = AskMark(door, {8, kLeftEntryCol});
    for (int i = 0; i < kOptionalConferences && !app.allConferences; ++i) {
      app.conferences[i] = AskMark(door, ConferenceEntry(i));
    }
    const Verdict verdict = Confirm(door, 22);
    if (verdict != Verdict::kAgain) return verdict == Verdict::kAccept;
  }
}

// With eight games, game 5 gives 9 + 2 * (5 % 4) = row 11 in the right column. Rows 9, 11, 13 and
// 15 are used, with a blank row between games.
Entry GameEntry(int game) {
  const int half = kLeagueGames / 2;
  return {9 + 2 * (game % half), game < half ? kLeftEntryCol : kRightEntryCol};
}

bool ChooseGames(doorkit::Door& door, Application& app) {
  for (;;) {
    ListHeading(door, 19, "Tolvane League Door Games");
    for (int i = 0; i < kLeagueGames; ++i) {
      const Entry e = GameEntry(i);
      WriteAt(door, e.row, e.col, kBlack, kWhite, "___" + std::string(LeagueGames()[i]));
    }
    app.games.fill(false);
    for (int i = 0; i < kLeagueGames; ++i) app.games[i] = AskMark(door, GameEntry(i));
    const Verdict verdict = Confirm(door, 20);
    if (verdict != Verdict::kAgain) return verdict == Verdict::kAccept;
  }
}

void ClosingScreen(doorkit::Door& door, const std::string& name,
                   const std::optional<std::string>& error) {
  door.SetColor(kWhite, kBlack);
  door.ClearScreen();
  door.SetColor(kBrightCyan, kBlack);
  if (!error) {
    WriteAt(door, 5, 1, kBrightCyan, kBlack,
            "                       Your application saved as " + name);
  } else {
    WriteAt(door, 5, 1, kBrightCyan, kBlack,
            "                       Your application could NOT be saved as " + name);
    WriteAt(door, 6, 1, kBrightCyan, kBlack, "                       (" + *error + ")");
  }
  WriteAt(door, 7, 1, kBrightCyan, kBlack,
          "                        Please send this via Fidonet to:");
  WriteAt(door, 8, 1, kBrightCyan, kBlack, CoordinatorLines()[0]);
  WriteAt(door, 9, 1, kBrightCyan, kBlack, CoordinatorLines()[1]);
  WriteAt(door, 11, 1, kBrightCyan, kBlack, "                                  OR Upload To:");
  for (int i = 0; i < 4; ++i) WriteAt(door, 13 + i, 1, kBrightCyan, kBlack, UploadBbsLines()[i]);
  WriteAt(door, 18, 1, kYellow, kBlack, "                                   Press Any Key");
  door.WaitKey();
}

// Quitting at any question returns before SaveFile, so nothing is written. The league type skips
// the conferences, the network type skips the games, and both asks for each in turn.
void Apply(doorkit::Door& door, const std::string& dir) {
  Application app;
  const std::optional<ApplicationType> type = AskType(door);
  if (!type) return;
  app.type = *type;
  if (!FillForm(door, app.answers)) return;
  if (app.type != ApplicationType::kLeague && !ChooseConferences(door, app)) return;
  if (app.type != ApplicationType::kNetwork && !ChooseGames(door, app)) return;
  const std::string name = FileName(app);
  const std::optional<std::string> error = SaveFile(dir, DiskFileName(name), ApplicationText(app));
  ClosingScreen(door, name, error);
}

}  // namespace

// The order of the fields is the index into Answers, so a field may not be moved alone. Fields
// that share a row must stand next to each other from left to right, as each width looks only at
// the next field.
const std::vector<FormField>& FormFields() {
  static const std::vector<FormField> fields = [] {
    std::vector<FormField> f = {
        {"BBS Name:", 7, 17, 0},
        {"Sysop:", 7, 47, 0},
        {"Real First Name:", 8, 24, 0},
        {"Real Last Name:", 8, 56, 0},
        {"Voice Phone:", 9, 20, 0},
        {"BBS Phone:", 9, 51, 0},
        {"Birth Date:", 10, 19, 0},
        {"FIDO Address:", 10, 54, 0},
        {"BBS Hours:", 11, 18, 0},
        {"MAX Baud:", 11, 50, 0},
        {"Brand Modem:", 12, 20, 0},
        {"Mailer Software:", 12, 57, 0},
        {"BBS Software:", 13, 21, 0},
        {"Operating System:", 13, 58, 0},
        {"Apply for Hub or Node:", 14, 30, 0},
        {"Desired Hub (if known):", 14, 64, 0},
        {"Street Address:", 15, 23, 0},
        {"City:", 16, 13, 0},
        {"State:", 16, 42, 0},
        {"Zip Code:", 16, 58, 0},
    };
    // An answer ends one blank before the next label on its row, or at the box.
    for (size_t i = 0; i < f.size(); ++i) {
      int end = kBoxInnerRight;
      if (i + 1 < f.size() && f[i + 1].row == f[i].row) {
        // For "BBS Name:" the next label, "Sysop:", has 6 characters and its field is at 47: end =
        // 47 - 6 - 2 = 39 and the width is 39 - 17 = 22. The answer takes columns 18 to 39, 40
        // stays blank, and the label starts at 41.
        end = f[i + 1].col - static_cast<int>(std::string_view(f[i + 1].label).size()) - 2;
      }
      f[i].width = end - f[i].col;
    }
    return f;
  }();
  return fields;
}

std::vector<std::string> RunOrbinet(doorkit::Door& door, PictureScreen& pictureScreen,
                                    const std::string& dir) {
  for (;;) {
    std::vector<std::string> failure;
    if (!ShowPicture(door, pictureScreen, dir, failure)) return failure;
    const char key = MenuKey(door);
    // The text screen has to be restored before a dialogue draws on it.
    pictureScreen.Hide();
    switch (key) {
      case 'R':
        InformationScreen(door, RulesScreen());
        break;
      case 'C':
        InformationScreen(door, ConferenceScreen());
        break;
      case 'A':
        InformationScreen(door, AboutScreen());
        break;
      case 'F':
        Apply(door, dir);
        break;
      // MenuKey returns just five letters, so only E arrives here; the empty list tells the caller
      // that nothing failed.
      default:
        return {};
    }
  }
}

}  // namespace orbinet
