// ORBINET driven through a pseudo-terminal: the menu, the screens, the files it
// writes and the failures of its picture.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orbinet/tests/terminal_support.h"

namespace orbinet_test {
namespace {

// Runs the built program in a temporary directory, types keys at it through a terminal, and checks
// the screen, the exit code and the files left behind. A test usually waits for the menu picture,
// opens a screen with one key, answers its questions and returns to the menu before ending with E.
// Waiting for known text keeps test and program in step; since output accumulates, a wait for a
// repeated picture must start from an offset taken before the key was typed. This constant is the
// end of a completely drawn picture.
constexpr std::string_view kHalfBlockEnd = "\xe2\x96\x80\x1b[0m";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Golden(const std::string& name) { return SourcePath("orbinet/tests/golden/" + name); }

// One answer per form field, in the order the form asks them; the last name decides the file name.
// The flavour letter goes into three answers, so two fillings of the form can be told apart.
std::vector<std::string> FormAnswers(const std::string& lastName, char flavour = 'a') {
  const std::string f(1, flavour);
  return {"Copper Kettle " + f, "Joe Sysop",     "Joseph",      lastName,   "555-0100",
          "555-0142",           "04-12-1961",    "744:100/5",   "24 hours", "33600",
          "Brand " + f,         "Mailer " + f,   "BBS Soft",    "Linux",    "Node",
          "744:100/1",          "12 Elm Street", "Springfield", "OR",       "97477"};
}

// Marks for the optional conferences: X on those given (0-based), Enter elsewhere.
std::vector<std::string> Marks(int count, std::vector<int> marked) {
  std::vector<std::string> lines(static_cast<size_t>(count), "");
  // Odd entries get a small x and even ones a capital, so both spellings are exercised.
  for (int i : marked) lines[static_cast<size_t>(i)] = i % 2 ? "x" : "X";
  return lines;
}

class Orbinet : public ::testing::Test {
 protected:
  // Each test starts with a fresh directory holding nothing but the picture.
  void SetUp() override { dir_.Write("orbn.gph", ReadFile(BuiltPicture())); }

  TerminalOptions Options() const {
    TerminalOptions o;
    o.program = BuiltProgram();
    o.workDir = dir_.Path();
    return o;
  }

  // Waits for the picture menu drawn after output offset `from`.
  static void WaitMenu(Terminal& t, size_t from = 0) {
    // Searching from offset 0 after the first menu would find that old picture and return at once.
    ASSERT_TRUE(t.WaitForOutput(kHalfBlockEnd, from)) << t.Output().substr(from);
  }

  // Goes from the picture menu through a whole application to its closing screen.
  static void Apply(Terminal& t, const std::string& type, const std::vector<std::string>& answers,
                    const std::vector<std::string>& conferences,
                    const std::vector<std::string>& games) {
    // A failed ASSERT leaves this function but not the test that called it, so later checks in
    // that test still run.
    t.Type("f");
    ASSERT_TRUE(t.WaitFor("What are you applying for?"));
    t.Type(type);
    ASSERT_TRUE(t.WaitFor("Orbinet/Tolvane Application"));
    t.TypeLines(answers);
    ASSERT_TRUE(t.WaitFor("Is the above correct?"));
    t.TypeLines({"Y"});
    // An empty list means that the chosen type does not show this screen. A list that is shown
    // must fill it exactly, because the line after it is meant for the confirmation.
    if (!conferences.empty()) {
      ASSERT_TRUE(t.WaitFor("Orbinet Conferences"));
      t.TypeLines(conferences);
      t.TypeLines({""});
    }
    if (!games.empty()) {
      ASSERT_TRUE(t.WaitFor("Tolvane League Door Games"));
      t.TypeLines(games);
      // The word "yes" is typed here where the conferences got a bare Enter, so both ways of
      // accepting are covered.
      t.TypeLines({"yes"});
    }
    ASSERT_TRUE(t.WaitFor("Press Any Key")) << t.ScreenText();
  }

  void ExpectGolden(const std::string& file, const std::string& golden) const {
    ASSERT_TRUE(dir_.Exists(file)) << file;
    const std::string produced = dir_.Read(file);
    // With this variable set, the produced file replaces the golden one and the comparison below
    // then passes. Read the changed golden files before keeping them.
    if (std::getenv("ORBINET_WRITE_GOLDEN") != nullptr) {
      std::ofstream(Golden(golden), std::ios::binary) << produced;
    }
    EXPECT_EQ(produced, ReadFile(Golden(golden))) << golden;
  }

  // Expects the closing screen, where a key leads back to the menu. The offset is taken before
  // that key so that the wait sees the new picture and not an earlier one.
  static void End(Terminal& t) {
    const size_t from = t.Output().size();
    t.Type(" ");
    WaitMenu(t, from);
    t.Type("e");
    EXPECT_EQ(t.WaitExit(), 0);
  }

  // Working directory of the program; it outlives the Terminal, which is local to the test body.
  TempDir dir_;
};

TEST_F(Orbinet, NetworkApplicationWithItsFormAndConferenceList) {
  Terminal t(Options());
  WaitMenu(t);
  t.Type("F");
  ASSERT_TRUE(t.WaitFor("What are you applying for?"));
  EXPECT_EQ(t.Row(5).substr(0, 27), "What are you applying for? ");
  // At counts columns from 1, while Row returns a string indexed from 0: column 75 of the screen
  // is Row(5)[74].
  for (int col : {29, 47, 60, 68}) EXPECT_EQ(t.Screen().At(5, col).attr, 0x0E) << col;
  EXPECT_EQ(t.Row(5)[74], '>');
  t.Type("c");  // one key, no Enter
  ASSERT_TRUE(t.WaitFor("Orbinet/Tolvane Application"));
  const std::vector<std::string> answers = FormAnswers("Smith");
  t.TypeLines(answers);
  ASSERT_TRUE(t.WaitFor("Is the above correct?"));
  // The box, black on white, and the answers in red on white at their places.
  EXPECT_EQ(t.Row(3).substr(4, 71), "\xfe\xb3" + std::string(67, ' ') + "\xb3\xfe");
  EXPECT_EQ(t.Row(4).substr(4, 71), "\xfe\xc3" + std::string(67, '-') + "\xb4\xfe");
  EXPECT_EQ(t.Row(7).substr(7, 60), "BBS Name: Copper Kettle a        Sysop: Joe Sysop           ");
  EXPECT_EQ(t.Row(16).substr(7, 66),
            "City: Springfield           State: OR    Zip Code: 97477          ");
  EXPECT_EQ(t.Screen().At(7, 8).attr, 0x70);
  EXPECT_EQ(t.Screen().At(7, 17).attr, 0x77);  // the prompt blanked
  EXPECT_EQ(t.Screen().At(7, 18).attr, 0x74);
  EXPECT_EQ(t.Screen().At(20, 8).attr, 0x0E);
  t.TypeLines({""});  // Enter accepts
  ASSERT_TRUE(t.WaitFor("PLACE AN  X  BESIDE THOSE YOU WISH TO CARRY"));
  // These two entries are marked from the start and are not asked, which is why the questions go
  // from row 8 straight to row 11.
  EXPECT_EQ(t.Row(9).substr(7, 22), "_X_Orbinet Sysops Only");
  EXPECT_EQ(t.Row(10).substr(7, 24), "_X_Orbinet Announcements");
  EXPECT_EQ(t.Row(8).substr(7, 3), "_? ");  // the all entry is asked first
  t.TypeLines({""});
  EXPECT_EQ(t.Row(8).substr(7, 3), "___");
  EXPECT_EQ(t.Row(11).substr(7, 3), "_? ");  // then the first optional one
  // Entry 0 is the one on row 11 and entry 21 the one at the bottom right; entry 1 stays empty and
  // is checked on row 12.
  t.TypeLines(Marks(22, {0, 9, 10, 21}));
  ASSERT_TRUE(t.WaitFor("Is the above correct?"));
  EXPECT_EQ(t.Row(11).substr(7, 3), "_X_");
  EXPECT_EQ(t.Screen().At(11, 9).attr, 0x74);
  EXPECT_EQ(t.Row(12).substr(7, 3), "___");
  EXPECT_EQ(t.Row(19).substr(40, 3), "_X_");  // the last one, bottom right
  t.TypeLines({"y"});
  ASSERT_TRUE(t.WaitFor("Your application saved as Smith.obn"));
  EXPECT_EQ(t.Row(5),
            "                       Your application saved as Smith.obn" + std::string(22, ' '));
  EXPECT_EQ(t.Screen().At(5, 24).attr, 0x0B);
  ExpectGolden("Smith.obn", "network.obn");
  End(t);
  // Checks the whole listing, so a temporary file left over from saving would fail the test.
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"Smith.obn", "orbn.gph"}));
}

TEST_F(Orbinet, LeagueApplicationNeverShowsTheConferences) {
  Terminal t(Options());
  WaitMenu(t);
  t.Type("F");
  ASSERT_TRUE(t.WaitFor("What are you applying for?"));
  t.Type("L");
  ASSERT_TRUE(t.WaitFor("Orbinet/Tolvane Application"));
  // The form and its confirmation are typed without a wait between them; the input stays queued
  // until the program reads it.
  t.TypeLines(FormAnswers("Abcdefghij"));
  t.TypeLines({"Y"});
  ASSERT_TRUE(t.WaitFor("Tolvane League Door Games"));
  // Searches all output so far and not the screen, because a list shown briefly and then cleared
  // would be gone from the screen.
  EXPECT_EQ(t.Output().find("Orbinet Conferences"), std::string::npos);
  EXPECT_EQ(t.Row(9).substr(7, 11), "_? Quintara");
  EXPECT_EQ(t.Row(15).substr(40, 17), "___Mudflat Racers");
  t.TypeLines(Marks(8, {0, 3, 4, 7}));
  t.TypeLines({"Y"});
  // The ten letters of the last name are cut to eight, and the type L gives the ending .tlv.
  ASSERT_TRUE(t.WaitFor("Your application saved as Abcdefgh.tlv"));
  ExpectGolden("Abcdefgh.tlv", "league.tlv");
  End(t);
}

TEST_F(Orbinet, BothWithAllEchoesAndAOneLetterLastName) {
  Terminal t(Options());
  WaitMenu(t);
  // Marking the all entry ends the list at once; the games follow.
  Apply(t, "b", FormAnswers("Q"), {"x"}, Marks(8, {1, 2}));
  ASSERT_TRUE(t.WaitFor("Your application saved as NONAME.app"));
  ExpectGolden("NONAME.app", "all_echoes.app");
  End(t);
}

// The first list is taken by value, so the caller's own list stays unchanged.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Orbinet, BothWithChosenConferencesReplacesAnOldFileWhole) {
  dir_.Write("Smith.app", "an older application, longer than nothing\r\n");
  Terminal t(Options());
  WaitMenu(t);
  // The leading empty line declines the entry for all conferences; the 22 optional ones are asked
  // only after that.
  Apply(t, "B", FormAnswers("Smith"), Concat({""}, Marks(22, {2, 5, 12})), Marks(8, {0, 7}));
  ExpectGolden("Smith.app", "both.app");
  End(t);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"Smith.app", "orbn.gph"}));
}

TEST_F(Orbinet, NoAtAConfirmationAsksThatScreenAgain) {
  Terminal t(Options());
  WaitMenu(t);
  t.Type("F");
  ASSERT_TRUE(t.WaitFor("What are you applying for?"));
  t.Type("C");
  ASSERT_TRUE(t.WaitFor("Orbinet/Tolvane Application"));
  t.TypeLines(FormAnswers("Jones", 'a'));
  t.TypeLines({"no"});
  // The prompt directly after the label marks an unanswered field; on the filled form it had been
  // blanked out.
  ASSERT_TRUE(t.WaitFor("BBS Name:>"));  // a fresh form
  EXPECT_EQ(t.Row(7).find("Copper"), std::string::npos);
  // The second filling uses flavour b, so any answer kept from the first would differ in the saved
  // file.
  t.TypeLines(FormAnswers("Jones", 'b'));
  t.TypeLines({"Y"});
  ASSERT_TRUE(t.WaitFor("PLACE AN"));
  t.TypeLines(Concat({""}, Marks(22, {0, 1})));
  t.TypeLines({"N"});
  // The question mark on the all entry shows that the list has started again from its first
  // question.
  ASSERT_TRUE(t.WaitFor("_? ALL Orbinet Conferences"));
  EXPECT_EQ(t.Row(11).substr(7, 3), "___");  // the old marks are gone
  t.TypeLines(Concat({""}, Marks(22, {5})));
  t.TypeLines({"Y"});
  ASSERT_TRUE(t.WaitFor("Your application saved as Jones.obn"));
  ExpectGolden("Jones.obn", "repeated.obn");
  End(t);
}

TEST_F(Orbinet, QuitAnywhereWritesNothing) {
  Terminal t(Options());
  WaitMenu(t);
  size_t from = t.Output().size();
  t.Type("F");
  ASSERT_TRUE(t.WaitFor("What are you applying for?"));
  // The menu appears only if the x and the Enter were passed over and the q was taken as the
  // choice.
  t.Type("x\rq");  // no such choice (Enter is none either): asked again; then Q
  WaitMenu(t, from);
  struct Step {
    const char* type;
    int conferences, games;
  } steps[] = {{"C", -1, -1}, {"C", 22, -1}, {"L", -1, 8}, {"B", 22, -1}, {"B", 22, 8}};
  // A count of -1 marks a screen that the step does not reach. The five steps quit at the form, at
  // the conferences after C, at the games after L, at the conferences after B, and at the games
  // after B.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.type);
    from = t.Output().size();
    t.Type("F");
    ASSERT_TRUE(t.WaitFor("What are you applying for?"));
    t.Type(s.type);
    ASSERT_TRUE(t.WaitFor("Orbinet/Tolvane Application"));
    t.TypeLines(FormAnswers("Gone"));
    if (s.conferences < 0 && s.games < 0) {
      t.TypeLines({"Quit"});
    } else {
      t.TypeLines({"Y"});
      if (s.conferences > 0) {
        ASSERT_TRUE(t.WaitFor("PLACE AN"));
        t.TypeLines(Concat({""}, Marks(s.conferences, {1})));
        // When games follow, the conferences are accepted and the quit comes one screen later.
        t.TypeLines({s.games > 0 ? "y" : "q"});
      }
      if (s.games > 0) {
        ASSERT_TRUE(t.WaitFor("Tolvane League Door Games"));
        t.TypeLines(Marks(s.games, {1}));
        t.TypeLines({"Q"});
      }
    }
    WaitMenu(t, from);
  }
  t.Type("E");
  EXPECT_EQ(t.WaitExit(), 0);
  // Checked once at the end: a file written by any of the quits above would still be there.
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"orbn.gph"});
}

TEST_F(Orbinet, AFileThatCannotBeWrittenIsSaidSoOnTheClosingScreen) {
  // Root may write anywhere; a directory in the file's place stops everybody.
  ASSERT_EQ(::mkdir(dir_.Of("Smith.obn").c_str(), 0755), 0);
  // The file inside keeps the directory from being removed as an empty one.
  dir_.Write("Smith.obn/keep", "x");
  Terminal t(Options());
  WaitMenu(t);
  Apply(t, "C", FormAnswers("Smith"), Concat({"X"}, {}), {});
  EXPECT_TRUE(t.WaitFor("Your application could NOT be saved as Smith.obn")) << t.ScreenText();
  // The failure text reads "could NOT be saved as", so it does not contain this shorter phrase.
  EXPECT_EQ(t.ScreenText().find("application saved as"), std::string::npos);
  EXPECT_TRUE(t.WaitFor("Please send this via Fidonet to:"));
  End(t);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"Smith.obn", "orbn.gph"}));
  ::unlink(dir_.Of("Smith.obn/keep").c_str());
  ::rmdir(dir_.Of("Smith.obn").c_str());
}

TEST_F(Orbinet, InformationScreensPageAndReturnToThePicture) {
  Terminal t(Options());
  WaitMenu(t);
  t.Type("Z1");  // other keys are ignored
  t.Type("r");
  ASSERT_TRUE(t.WaitFor("ORBINET RULES OF CONDUCT FOR MEMBER SYSTEMS"));
  EXPECT_TRUE(t.WaitFor("family-oriented"));
  EXPECT_EQ(t.Row(22), "                                 MORE Y/n " + std::string(38, ' '));
  EXPECT_EQ(t.Screen().At(2, 20).attr, 0x0E);  // the title in yellow
  EXPECT_EQ(t.Screen().At(4, 1).attr, 0x03);   // the text in cyan
  // At a MORE prompt y, Enter and the space bar go on to the next page while n leaves; at Press
  // Any Key even n and q just return to the menu.
  t.Type("y");
  ASSERT_TRUE(t.WaitFor("Repeated offences:"));
  // The text of the first page must be gone, which shows that the screen is cleared between pages.
  EXPECT_EQ(t.ScreenText().find("family-oriented"), std::string::npos);  // cleared
  EXPECT_EQ(t.Row(22).substr(0, 46), "                                 Press Any Key");
  size_t from = t.Output().size();
  t.Type("x");
  WaitMenu(t, from);

  t.Type("C");
  ASSERT_TRUE(t.WaitFor("ORB_SYSOP"));
  from = t.Output().size();
  t.Type("n");  // leaves at once
  WaitMenu(t, from);

  t.Type("c");
  ASSERT_TRUE(t.WaitFor("ORB_SYSOP"));
  t.Type("\r");
  ASSERT_TRUE(t.WaitFor("ORB_MODEMS"));
  t.Type(" ");
  ASSERT_TRUE(t.WaitFor("ORB_CHAT"));
  EXPECT_TRUE(t.WaitFor("Press Any Key"));
  from = t.Output().size();
  t.Type("q");
  WaitMenu(t, from);

  t.Type("a");
  ASSERT_TRUE(t.WaitFor("ABOUT ORBINET AND THE TOLVANE LEAGUE"));
  EXPECT_TRUE(t.WaitFor("Press Any Key"));
  from = t.Output().size();
  t.Type("n");
  WaitMenu(t, from);
  t.Type("E");
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST_F(Orbinet, EachPictureFailureIsShownAndEndsTheProgram) {
  const std::string good = ReadFile(BuiltPicture());
  std::string badDescriptor = good;
  // The search starts behind the 13 header bytes and the 48 bytes of the map, since a map byte
  // could have the same value as the image marker.
  const size_t image = badDescriptor.find('\x2c', 13 + 48);  // after the 16-colour map
  ASSERT_NE(image, std::string::npos);
  badDescriptor[image + 5] = static_cast<char>(0xff);  // 0x2ff wide: beyond the screen
  badDescriptor[image + 6] = 0x02;
  // Keeps everything up to the end of the image descriptor, so the damage lies in the pixel data
  // alone.
  std::string brokenLzw = good.substr(0, image + 10);
  brokenLzw += std::string("\x04\x00", 2);  // the data ends before its first code
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
    std::string message;
  } cases[] = {
      {"missing", std::nullopt, "DOS Error #: 102"},
      {"not a GIF", std::string("BM this is a bitmap"), "Not a GIF file."},
      {"truncated", good.substr(0, good.size() / 2), "End of file before GIF terminator."},
      {"broken LZW data", brokenLzw, "LZW data stream is corrupted."},
      {"bad descriptor", badDescriptor, "Bad image descriptor or GIF too big to be processed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(dir_.Of("orbn.gph").c_str());
    // The case without bytes leaves the picture deleted, which is the missing-file failure.
    if (c.bytes) dir_.Write("orbn.gph", *c.bytes);
    Terminal t(Options());
    // No key is typed: the program must end by itself, with 1 where a normal end gives 0.
    EXPECT_EQ(t.WaitExit(), 1);
    // Painted on the console, then written to standard error once it is given back.
    const std::string& out = t.Output();
    const size_t painted = out.find(c.message);
    ASSERT_NE(painted, std::string::npos);
    // Searching on from the painted text proves the order. If the first match were already the one
    // on standard error, its prefix would lie before the search start and would not be found.
    EXPECT_NE(out.find("orbinet: " + c.message + "\r\n", painted + 1), std::string::npos);
    EXPECT_NE(t.ScreenText().find(c.message), std::string::npos);
  }
}

TEST_F(Orbinet, WithoutATerminalItSaysSoAndEnds) {
  TerminalOptions o = Options();
  o.stdinTerminal = false;
  Terminal t(o);
  // The code 2 sets this apart from a picture failure, which ends with 1.
  EXPECT_EQ(t.WaitExit(), 2);
  EXPECT_NE(t.Output().find("ORBINET needs a terminal"), std::string::npos);
}

}  // namespace
}  // namespace orbinet_test
