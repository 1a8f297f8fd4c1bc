#include "doorkit/terminal/screen_diff.h"

#include <gtest/gtest.h>

#include "doorkit/terminal/line_safe.h"

#include <random>
#include <string>
#include <vector>

namespace doorkit {
namespace {

using namespace std::string_literals;

// Where `a` and `b` differ, as text for a failure message; empty when alike.
// `byLook`: a blank on the same background is alike whatever its foreground.
std::string Difference(const LocalScreen& a, const LocalScreen& b, bool byLook) {
  auto alike = [&](const Cell& x, const Cell& y) {
    return x == y || (byLook && x.ch == ' ' && y.ch == ' ' && (x.attr >> 4) == (y.attr >> 4));
  };
  for (int r = 1; r <= kScreenRowsMax; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      if (!alike(a.At(r, c), b.At(r, c))) {
        return "cell " + std::to_string(r) + "," + std::to_string(c) + ": '" +
               std::string(1, static_cast<char>(a.At(r, c).ch)) + "'/" +
               std::to_string(a.At(r, c).attr) + " against '" +
               std::string(1, static_cast<char>(b.At(r, c).ch)) + "'/" +
               std::to_string(b.At(r, c).attr);
      }
    }
  }
  if (a.Row() != b.Row() || a.Col() != b.Col()) {
    return "cursor " + std::to_string(a.Row()) + "," + std::to_string(a.Col()) + " against " +
           std::to_string(b.Row()) + "," + std::to_string(b.Col());
  }
  if (a.Attr() != b.Attr()) {
    return "attribute " + std::to_string(a.Attr()) + " against " + std::to_string(b.Attr());
  }
  return {};
}

struct Screens {
  LocalScreen from{23};
  LocalScreen to{23};
};

// The caller's screen after `before`, and the screen `drawing` leaves over it.
Screens Make(const std::string& before, const std::string& drawing) {
  Screens s;
  s.from.Feed(before);
  s.to = s.from;
  s.to.Feed(drawing);
  return s;
}

// The bytes as a BBS passes them on: every LF becomes CR LF.
std::string ThroughBbs(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Feeds the encoded bytes to the caller's screen, straight and through a BBS
// that turns LF into CR LF, and checks that both leave the drawing's screen and
// that no LF goes out but after a CR; returns the bytes.
std::string Applied(const Screens& s, ScreenCodes codes, bool fromClear = false) {
  std::optional<std::string> bytes =
      fromClear ? EncodeFromClear(s.from, s.to, codes) : EncodeChanges(s.from, s.to, codes);
  EXPECT_TRUE(bytes.has_value());
  if (!bytes) return {};
  LocalScreen caller = s.from;
  caller.Feed(*bytes);
  EXPECT_EQ(Difference(caller, s.to, !fromClear), "");
  LocalScreen throughBbs = s.from;
  throughBbs.Feed(ThroughBbs(*bytes));
  EXPECT_EQ(Difference(throughBbs, s.to, !fromClear), "") << "through a BBS";
  EXPECT_TRUE(LineFeedsSafe(*bytes)) << "a bare LF";
  return *bytes;
}

const std::string kCleared = "\e[m\e[2J";

struct Case {
  const char* name;
  std::string before, drawing;
  ScreenCodes codes;
  std::string expected;  // the exact bytes
};

TEST(ScreenDiff, SendsOnlyTheChangedCellsWithTheShortestCodes) {
  const std::string board = kCleared + "\e[5;10H\e[1;37;44mABCDEF\e[0m\e[10;1Hline ten";
  const std::vector<Case> cases = {
      {"nothing changed", board, "\e[10;9H", ScreenCodes::kAnsi, ""},
      {"one cell", board, "\e[5;12H\e[1;37;44mX\e[0m", ScreenCodes::kAnsi, "\e[5;12H\e[1;44mX\e[m"},
      {"the drawing's cursor and colour are left", board, "\e[5;12H\e[1;37;44mX",
       ScreenCodes::kAnsi, "\e[5;12H\e[1;44mX"},
      {"a short gap is sent again", board, "\e[5;10H\e[1;37;44mX\e[1CY", ScreenCodes::kAnsi,
       "\e[5;10H\e[1;44mXBY"},
      {"a long gap is skipped", kCleared + "\e[3;1H" + std::string(40, 'a'), "\e[3;1HX\e[3;30HY",
       ScreenCodes::kAnsi, "\e[3HX\e[28CY"},
      {"a move down and back in one row is a position: a bare LF would lose the column", kCleared,
       "\e[3;20HAB\e[4;19HC", ScreenCodes::kAnsi, "\e[3;20HAB\e[4;19HC"},
      {"a blank's foreground is left as it is on the same background",
       kCleared + "\e[5;1H\e[33m   X\e[m", "\e[5;1H   ", ScreenCodes::kAnsi, "\e[5;4H"},
      {"a blank on another background is written", kCleared + "\e[5;1H\e[44m   X\e[m", "\e[5;1H   ",
       ScreenCodes::kAnsi, "\e[5H   "},
      {"a new line and a forward move", kCleared, "\e[3;20HAB\e[4;2HC", ScreenCodes::kAnsi,
       "\e[3;20HAB\r\n\e[CC"},
      {"a cursor down keeps the column", kCleared, "\e[3;20HAB\e[4;22HC", ScreenCodes::kAnsi,
       "\e[3;20HAB\e[BC"},
      {"from bright to dim takes a reset", kCleared + "\e[1;33;44mXX", "\e[1;2H\e[0;32mY",
       ScreenCodes::kAnsi, "\e[1;2H\e[0;32mY"},
      {"only the colour changes", board, "\e[10;1H\e[36mline", ScreenCodes::kAnsi,
       "\e[10H\e[36mline"},
      {"a line ended on the window's last row goes below it", kCleared + "\e[23;1Hprompt\r\n",
       "typed", ScreenCodes::kAnsi, "\e[23H\r\ntyped"},
      {"a row ended in blanks of a colour is cleared to its end", kCleared,
       "\e[5;76H\e[44m     \e[5;76H", ScreenCodes::kAnsi, "\e[5;76H\e[44m\e[K"},
      {"colours a pass at a time, the next pass's cells written over meanwhile", kCleared,
       "\e[3;1H\e[31mAA\e[34mB\e[31mAA\e[34mB\e[31mAA\e[34mB\e[31mAA\e[3;1H\e[m",
       ScreenCodes::kAnsi, "\e[3H\e[31mAABAABAABAA\e[9D\e[34mB\e[2CB\e[2CB\r\e[m"},
      {"avatar: position, attribute, repeat", kCleared,
       "\e[7;3H\e[1;33;44m" + std::string(6, '\xc4') + "Z", ScreenCodes::kAvatar,
       "\x16\x08\x07\x03\x16\x01\x1e\x19\xc4\x06Z"},
      {"avatar: relative moves", kCleared, "\e[3;20HA\e[3;22HB\e[4;22HC", ScreenCodes::kAvatar,
       "\x16\x08\x03\x14"
       "A B\x16\x08\x04\x16"
       "C"},
      {"avatar: blink on its own", kCleared, "\e[1;5;31mX", ScreenCodes::kAvatar,
       "\x16\x08\x01\x01\x16\x01\x0c\x16\x02X"},
      {"avatar: a row's blanks cleared to its end", kCleared, "\e[5;76H\e[44m     \e[5;76H",
       ScreenCodes::kAvatar, "\x16\x08\x05\x4c\x16\x01\x17\x16\x07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Screens s = Make(c.before, c.drawing);
    EXPECT_EQ(Applied(s, c.codes), c.expected);
  }
}

// Screens whose AVATAR codes would carry the byte 10: cells in row 10 and
// column 10, bright green on black (attribute 10, also blinking), runs of ten,
// blanks of that colour to a row's end, the screen's last cell in it. Every
// change from one to another, kept or from a clear, must pass the line.
TEST(ScreenDiff, AvatarChangesAmongTensPassALineThatAddsCrToLf) {
  const std::string green = "\e[0;1;32m";
  const std::vector<std::string> fixtures = {
      kCleared,
      kCleared + "\e[10;10HX\e[10;1H" + green + "row ten\e[1;10H" + std::string(10, '=') +
          "\e[9;10H\e[m" + std::string(10, '\xc4'),
      kCleared + "\e[5;1H" + green + "\e[K\e[10;20H\e[44m" + std::string(10, ' ') + "\e[10;75H" +
          green + "\e[5mBLINK\e[m",
      kCleared + "\e[23;1H\r\n\r\n" + green + "\e[79C\e[K\e[3;10H" + green + "ten" + "\e[10;10H",
      kCleared + "\e[2;1H" + green + std::string(10, '#') + "\e[0;32m" + std::string(10, '#') +
          "\e[10;3H" + green,
  };
  for (size_t a = 0; a < fixtures.size(); ++a) {
    for (size_t b = 0; b < fixtures.size(); ++b) {
      SCOPED_TRACE("fixture " + std::to_string(a) + " to " + std::to_string(b));
      Screens s;
      s.from.Feed(fixtures[a]);
      s.to.Feed(fixtures[b]);
      Applied(s, ScreenCodes::kAvatar);
      Applied(s, ScreenCodes::kAvatar, true);
    }
  }
}

TEST(ScreenDiff, EdgesOfTheScreen) {
  struct Edge {
    const char* name;
    std::string before, drawing;
  };
  // Drawn over the caller's rows below the window: the last column of a row, the
  // rows 24 and 25 reached by line feeds, the screen's last cell in colour.
  const std::vector<Edge> edges = {
      {"last column, then the next row", kCleared, "\e[4;80HQ\e[5;1HR\e[5;80H"},
      {"wrap onto the next row", kCleared, "\e[4;78HABCDE"},
      {"rows below the window", kCleared + "\e[23;1H\r\n\r\nrow 25", "\e[23;1H\r\nrow 24"},
      {"cursor left below the window", kCleared, "\e[23;5Hx\r\n"},
      {"last cell of the screen", kCleared + "\e[23;1H\r\n\r\n", "\e[44m\e[78C\e[K"},
  };
  for (const Edge& e : edges) {
    for (ScreenCodes codes : {ScreenCodes::kAnsi, ScreenCodes::kAvatar}) {
      SCOPED_TRACE(std::string(e.name) + (codes == ScreenCodes::kAnsi ? " ansi" : " avatar"));
      Applied(Make(e.before, e.drawing), codes);
    }
  }
}

TEST(ScreenDiff, RefusesWhatItCannotSendAlike) {
  // A control character as a cell (AVATAR repeats write them), the last cell of
  // the screen with a character in ANSI, and a screen in the middle of a sequence.
  const std::vector<Screens> refused = {
      Make(kCleared, "\e[3;3H\x19\x01\x02"),
      Make(kCleared + "\e[23;1H\r\n\r\n", "\e[79C\x16\x0d\x1e#\x00\x00"s),
      Make(kCleared, "\e[5;5HX\e["),
  };
  for (const Screens& s : refused) EXPECT_FALSE(EncodeChanges(s.from, s.to, ScreenCodes::kAnsi));
  // AVATAR fills the last cell in place.
  Applied(refused[1], ScreenCodes::kAvatar);
  // A cell holding character 10 goes as a control in either code set, and as a
  // fill's character the line would break it.
  const std::vector<Screens> tens = {
      Make(kCleared, "\e[3;3H\x19\x0a\x02"),
      Make(kCleared + "\e[23;1H\r\n\r\n", "\e[79C\x16\x0d\x1e\x0a\x00\x00"s),
  };
  for (const Screens& s : tens) {
    EXPECT_FALSE(EncodeChanges(s.from, s.to, ScreenCodes::kAnsi));
    EXPECT_FALSE(EncodeChanges(s.from, s.to, ScreenCodes::kAvatar));
  }
}

TEST(ScreenDiff, FromClearDrawsEverythingOnABlankScreen) {
  const Screens s = Make("\e[3;3Hold text everywhere\e[20;1Hmore",
                         "\e[m\e[2J\e[1;1H\e[1;33mTitle\e[12;30H\e[0;44m  \e[m");
  const std::string ansi = Applied(s, ScreenCodes::kAnsi, true);
  EXPECT_EQ(ansi.rfind(ClearCode(ScreenCodes::kAnsi), 0), 0u);
  EXPECT_NE(ansi.find("Title"), std::string::npos);
  // AVATAR clears in cyan: the white-on-black blanks of the drawing are written.
  const std::string avatar = Applied(s, ScreenCodes::kAvatar, true);
  EXPECT_EQ(avatar[0], '\x0c');
}

// Random screens and random drawings over them: the bytes always turn one into
// the other, in both code sets, kept or from a clear.
TEST(ScreenDiff, RandomDrawingsAreReproduced) {
  std::mt19937 rng(20260101);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto drawing = [&](int steps) {
    std::string out;
    for (int i = 0; i < steps; ++i) {
      switch (pick(0, 6)) {
        case 6:
          out += "\e[K";
          break;
        case 0:
          out += "\e[" + std::to_string(pick(1, 23)) + ";" + std::to_string(pick(1, 80)) + "H";
          break;
        case 1: {
          static const char* kParams[] = {"0",  "1",  "5",  "31", "32",      "34",     "37",
                                          "40", "43", "44", "47", "1;36;41", "0;30;47"};
          out += "\e["s + kParams[pick(0, 12)] + "m";
          break;
        }
        case 2:
          out += "\r\n";
          break;
        case 3:
          out += std::string(static_cast<size_t>(pick(1, 6)), static_cast<char>(pick(0xB0, 0xDF)));
          break;
        default: {
          const int length = pick(1, 12);
          for (int k = 0; k < length; ++k) out += static_cast<char>(pick(32, 126));
        }
      }
    }
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const std::string before = kCleared + drawing(pick(0, 40));
    const std::string after = drawing(pick(0, 25));
    Screens s = Make(before, after);
    // The screen's last cell (written only by a scroll here) stays out of it.
    if (!(s.from.At(25, 80) == s.to.At(25, 80))) continue;
    for (ScreenCodes codes : {ScreenCodes::kAnsi, ScreenCodes::kAvatar}) {
      Applied(s, codes);
      Applied(s, codes, true);
    }
  }
}

}  // namespace
}  // namespace doorkit
