#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "doorkit/terminal/line_safe.h"
#include "doorkit/tests/door_fixture.h"

namespace doorkit::testing {
namespace {

const std::string kTwenty = "twenty characters..";  // 19 + 1 below
const std::string kText20 = kTwenty + "!";

struct CodeCase {
  const char* name;
  int graphics;
  uint8_t attr;  // local attribute before the call
  std::function<void(Door&)> act;
  std::string expected;
};

class CodesTest : public DoorTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(CodesTest, SendsTheBytesOfTheGraphicsMode) {
  const CodeCase& c = GetParam();
  Start(c.graphics);
  door.Screen().SetCursor(1, 1);
  door.Screen().SetAttr(c.attr);
  c.act(door);
  EXPECT_EQ(Sent(), c.expected);
}

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Door, CodesTest,
    ::testing::Values(
        // A 10 is reached from 9: a BBS turning LF into CR LF would break the byte 10.
        CodeCase{"GotoAvatar", 2, 7, [](Door& d) { d.GotoXY(5, 10); }, Bytes({22, 8, 5, 9, 22, 6})},
        CodeCase{"GotoAvatarRowTen", 2, 7, [](Door& d) { d.GotoXY(10, 3); }, Bytes({22, 8, 9, 3, 22, 4})},
        CodeCase{"GotoAnsi", 1, 7, [](Door& d) { d.GotoXY(5, 10); }, "\x1b[5;10H"},
        // Plain text gets there with line ends and blanks.
        CodeCase{"GotoAscii", 0, 7, [](Door& d) { d.GotoXY(3, 4); }, "\r\n\r\n    "},
        CodeCase{"BrightOnBlue", 1, 7, [](Door& d) { d.SetColor(Colour::kYellow, Colour::kBlue); }, "\x1b[1m\x1b[33m\x1b[44m"},
        CodeCase{"SameColourSendsNothing", 1, 0x1e, [](Door& d) { d.SetColor(Colour::kYellow, Colour::kBlue); }, ""},
        CodeCase{"LeaveBrightOnBlack", 1, 14, [](Door& d) { d.SetColor(Colour::kWhite, Colour::kBlack); }, "\x1b[0m\x1b[37m"},
        // The reset clears the caller's background too: blue must follow.
        CodeCase{"LeaveBrightKeepsBlue", 1, 0x1e, [](Door& d) { d.SetColor(Colour::kWhite, Colour::kBlue); },
                 "\x1b[0m\x1b[37m\x1b[44m"},
        CodeCase{"BackgroundOnly", 1, 7, [](Door& d) { d.SetColor(Colour::kWhite, Colour::kRed); }, "\x1b[41m"},
        CodeCase{"ColourAvatar", 2, 7, [](Door& d) { d.SetColor(Colour::kYellow, Colour::kBlue); }, Bytes({22, 1, 0x1e})},
        // Bright green on black is the attribute 10: only ANSI gives it without that byte.
        CodeCase{"ColourAvatarTen", 2, 7, [](Door& d) { d.SetColor(Colour::kBrightGreen, Colour::kBlack); }, "\x1b[0;1;32m"},
        CodeCase{"ColourAvatarSame", 2, 0x1e, [](Door& d) { d.SetColor(Colour::kYellow, Colour::kBlue); }, ""},
        CodeCase{"ColourAscii", 0, 7, [](Door& d) { d.SetColor(Colour::kYellow, Colour::kBlue); }, ""},
        CodeCase{"CenterAnsi", 1, 7, [](Door& d) { d.PrintText(d.CenterText(kText20)); },
                 "\x1b[29C" + kText20},
        CodeCase{"CenterAvatar", 2, 7, [](Door& d) { d.PrintText(d.CenterText(kText20)); },
                 Bytes({22, 8, 1, 30}) + kText20},
        CodeCase{"CenterAscii", 0, 7, [](Door& d) { d.PrintText(d.CenterText(kText20)); },
                 "\r" + std::string(30, ' ') + kText20},
        CodeCase{"CenterTooLong", 1, 7,
                 [](Door& d) { d.PrintText(d.CenterText(std::string(79, 'x'))); },
                 std::string(79, 'x')},
        CodeCase{"ClearAnsi", 1, 7, [](Door& d) { d.ClearScreen(); }, "\x1b[0m\x1b[2J\x1b[H"},
        CodeCase{"ClearAvatar", 2, 7, [](Door& d) { d.ClearScreen(); }, "\f"},
        CodeCase{"EraseAndBeep", 1, 7, [](Door& d) { d.EraseChars(2); d.Beep(); }, "\b \b\b \b\a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorTest, BeepStaysOffTheLocalScreen) {
  Start(1);
  door.PrintText("ab");
  door.Beep();
  EXPECT_EQ(door.Screen().Col(), 3);
  EXPECT_EQ(door.Screen().RowText(1).substr(0, 3), "ab ");
}

// A redraw sends only the changes, and the caller's screen (the local screen)
// ends as the drawing as it is would leave it; the drawing itself goes out where
// the caller's screen is not known and to plain callers.
struct RedrawCase {
  const char* name;
  int graphics;
  bool forget;           // the caller's screen not known before the redraw
  std::string expected;  // empty: the drawing as it is
};

class RedrawTest : public DoorTest, public ::testing::WithParamInterface<RedrawCase> {};

const std::string kRedrawScreen = "\x1b[5;10H\x1b[1;33;44mLabel one\x1b[0m\x1b[9;1HLine nine";
const std::string kRedrawChange = "\x1b[5;16H\x1b[1;33;44mtwo\x1b[0m\x1b[9;1HLine nine";

TEST_P(RedrawTest, SendsTheChangesOrTheDrawingWhereTheScreenIsNotKnown) {
  const RedrawCase& c = GetParam();
  Start(c.graphics);
  door.ClearScreen();
  door.PrintText(kRedrawScreen);
  const std::string before = Sent();
  if (c.forget) door.ForgetCallerScreen();
  {
    Redraw redraw(door);
    door.PrintText(kRedrawChange);
    if (c.graphics != 0) {
      EXPECT_EQ(world.port->output, "");
    }
  }
  EXPECT_EQ(Sent(), c.expected.empty() ? kRedrawChange : c.expected);
  if (c.graphics == 0) return;
  LocalScreen full(23);
  full.Feed(before);
  full.Feed(kRedrawChange);
  EXPECT_EQ(door.Screen().Dump(), full.Dump());
}

INSTANTIATE_TEST_SUITE_P(
    Redraws, RedrawTest,
    ::testing::Values(RedrawCase{"Ansi", 1, false, "\x1b[5;16H\x1b[1;33;44mtwo\x1b[9;10H\x1b[m"},
                      RedrawCase{"Avatar", 2, false,
                                 "\x16\x08\x05\x10\x16\x01\x1etwo\x16\x08\x09\x09\x16\x06\x16\x01\x07"},
                      RedrawCase{"Plain", 0, false, ""}, RedrawCase{"NotKnown", 1, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorTest, ARedrawThatClearsIsDrawnFromBlankOnceTheScreenIsForgotten) {
  Start(1);
  door.ClearScreen();
  door.PrintText("\x1b[3;3Hold text");
  Sent();
  door.ForgetCallerScreen();
  {
    Redraw redraw(door);
    door.ClearScreen();
    door.PrintText("\x1b[1;1H\x1b[0m\x1b[2J\x1b[1;1H\x1b[1;36mTitle\x1b[7;30H\x1b[0mtext");
  }
  EXPECT_EQ(Sent(), "\x1b[m\x1b[2J\x1b[H\x1b[1;36mTitle\x1b[7;30H\x1b[mtext");
  // Known again after the clear: the same redraw sends nothing.
  {
    Redraw redraw(door);
    door.ClearScreen();
    door.PrintText("\x1b[1;1H\x1b[0m\x1b[2J\x1b[1;1H\x1b[1;36mTitle\x1b[7;30H\x1b[0mtext");
  }
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(door.Screen().RowText(3).substr(0, 10), std::string(10, ' '));
}

TEST_F(DoorTest, AWaitInARedrawSendsWhatWasDrawn) {
  Start(1);
  door.ClearScreen();
  Sent();
  Redraw redraw(door);
  door.PrintText("\x1b[2;2Hfirst");
  door.DelayTicks(1);
  EXPECT_EQ(Sent(), "\x1b[2;2Hfirst");
  door.PrintText("\x1b[3;2Hsecond");
  EXPECT_EQ(Sent(), "\x1b[3;2Hsecond");
}

class ShowFileTest : public DoorTest {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("door_showfile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Write(const std::string& body) {
    std::string path = (dir / "file.ans").string();
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }

  // Answers every page prompt with `key` once it has been sent.
  void AnswerPrompts(char key) {
    clock.onWait = [this, key] {
      seen += Sent();
      if (Count(seen, "More Y/n? ") > answered) {
        ++answered;
        world.port->Type(std::string(1, key));
      }
    };
  }

  std::filesystem::path dir;
  std::string seen;
  int answered = 0;
};

std::string NumberedLines(int n) {
  std::string body;
  for (int i = 1; i <= n; ++i) body += "line " + std::to_string(i) + "\r\n";
  return body;
}

TEST_F(ShowFileTest, PagesFortyFiveLinesWithTwoPrompts) {
  Start(1);
  std::string path = Write(NumberedLines(45));
  AnswerPrompts('y');
  door.ShowFile(path, 1);
  seen += Sent();
  // No form feed to an ANSI caller: the xterm kind takes it as a line feed.
  EXPECT_EQ(seen.rfind("\x1b[2J\x1b[HPress P to Pause\r\n", 0), 0u);
  EXPECT_EQ(Count(seen, "More Y/n? "), 2);
  // The answer is echoed upper-cased, the prompt and the echo are backed over
  // exactly, and the next page starts at the top in the colour of the text.
  const std::string pageBreak = std::string(11, '\b') + "\x1b[2J\x1b[H";
  EXPECT_NE(seen.find("More Y/n? Y" + pageBreak + "line 21\r\n"), std::string::npos);
  EXPECT_NE(seen.find(pageBreak + "line 43\r\n"), std::string::npos);
  EXPECT_EQ(Count(seen, "\f"), 0);
  EXPECT_EQ(door.Screen().Row(), 4);  // line 43 to 45 on rows 1-3
  EXPECT_EQ(door.Screen().RowText(1).substr(0, 8), "line 43 ");
  EXPECT_NE(seen.find("line 45\r\n"), std::string::npos);
}

TEST_F(ShowFileTest, NoAtThePromptEndsTheListing) {
  Start(1);
  std::string path = Write(NumberedLines(45));
  AnswerPrompts('n');
  door.ShowFile(path, 1);
  seen += Sent();
  EXPECT_EQ(Count(seen, "More Y/n? "), 1);
  EXPECT_NE(seen.find("line 20\r\n"), std::string::npos);
  EXPECT_EQ(seen.find("line 21"), std::string::npos);
  // The prompt and the echoed N are gone, and the cursor is where they began.
  EXPECT_EQ(door.Screen().RowText(23), std::string(80, ' '));
  EXPECT_EQ(door.Screen().Row(), 23);
  EXPECT_EQ(door.Screen().Col(), 1);
}

TEST_F(ShowFileTest, LinesEndAtLfAndTheLastOneNeedsNoEnd) {
  Start(1);
  door.ShowFile(Write("one\r\ntwo\nthree"), 0);
  EXPECT_EQ(Sent(), "\x1b[2J\x1b[HPress S to Stop or P to Pause\r\n\r\none\r\ntwo\r\nthree\r\n");
}

TEST_F(ShowFileTest, EveryClearOfAFileHomesTheCursor) {
  struct {
    std::string line, sent;
  } cases[] = {
      {"\x1b[?7h\x1b[40m\x1b[2J\x1b[2Ctitle", "\x1b[?7h\x1b[40m\x1b[2J\x1b[H\x1b[2Ctitle"},
      {"\x1b[2J\x1b[Hhomed", "\x1b[2J\x1b[H\x1b[Hhomed"},
      {"a\fb", "a\x1b[2J\x1b[Hb"},
      {"\x1b[J\x1b[1J\x1b[2K\x1b[12J", "\x1b[J\x1b[1J\x1b[2K\x1b[12J"},  // no full clears
      {"cut \x1b[2", "cut \x1b[2"},
  };
  Start(1);
  std::string body;
  for (const auto& k : cases) body += k.line + "\r\n";
  door.ShowFile(Write(body), 0);
  const std::string sent = Sent();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    EXPECT_NE(sent.find("\n" + k.sent + "\r\n"), std::string::npos) << sent;
  }
}

TEST_F(ShowFileTest, AnAvatarCallersFormFeedIsHisClear) {
  Start(2);
  door.ShowFile(Write("a\fb\x1b[2J\r\n"), 0);
  EXPECT_EQ(Sent(), "\fPress S to Stop or P to Pause\r\n\r\na\fb\x1b[2J\r\n");
}

// Everything an AVATAR caller gets, printed, redrawn or typed from a file,
// passes a BBS that turns LF into CR LF and gives the sysop's screen.
TEST_F(ShowFileTest, AnAvatarCallerGetsNoLineFeedTheLineWouldChange) {
  Start(2);
  const std::string tens = "\x16\x08\x0a\x0a\x16\x01\x0aten\x19\xc4\x0a\x16\x01\x07";
  std::string sent;
  door.ClearScreen();
  door.GotoXY(10, 10);
  door.SetColor(Colour::kBrightGreen, Colour::kBlack);
  door.PrintText(door.CenterText("centred on row 10"));
  door.PrintText(tens + "\x16\x08\x05\x03" + "bare\nfeed");
  sent += Sent();
  {
    Redraw redraw(door);
    door.ClearScreen();
    door.PrintText("\x16\x08\x03\x0a" + tens);
  }
  sent += Sent();
  door.ShowFile(Write(tens + "\r\n\x16\x08\x0c\x0a!\r\n"), 0);
  sent += Sent();
  EXPECT_TRUE(LineFeedsSafe(sent));
  std::string passed;
  for (char c : sent) {
    if (c == '\n') passed += '\r';
    passed += c;
  }
  LocalScreen caller(23);
  caller.Feed(passed);
  EXPECT_EQ(caller.Dump(1, 23), door.Screen().Dump(1, 23));
}

TEST_F(ShowFileTest, StopKeyOnlyInTheStopForm) {
  Start(1);
  std::string path = Write(NumberedLines(10));
  world.port->Type("s");
  door.ShowFile(path, 0);
  std::string out = Sent();
  EXPECT_NE(out.find("line 1\r\n"), std::string::npos);
  EXPECT_EQ(out.find("line 2\r\n"), std::string::npos);

  world.port->Type("s");
  door.ShowFile(path, 1);
  EXPECT_NE(Sent().find("line 10\r\n"), std::string::npos);
}

TEST_F(ShowFileTest, MissingFileSaysSoAndPauses) {
  Start(1);
  door.ShowFile((dir / "nothere.ans").string(), 1);
  EXPECT_EQ(Sent(), "\r\n\r\nData file not found.\r\n\r\n");
  EXPECT_NEAR(SecondsSinceStart(), 72 / 18.2, 0.2);
}

}  // namespace
}  // namespace doorkit::testing
