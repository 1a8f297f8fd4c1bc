#include "screens/fixed_screens.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "doorkit/base/text_pieces.h"
#include "game/door_files.h"
#include "screens/ansi_art.h"

namespace screens {

namespace {

using art::Picture;

using doorkit::Colour;
using enum doorkit::Colour;
constexpr uint8_t kHLine = 0xC4, kUpperHalf = 0xDF;

// The letters of the name, five rows each; '#' is one stroke, two columns wide.
constexpr std::array<std::array<std::string_view, 5>, 8> kLetters = {{
    {"####", "#..#", "#..#", "#.##", "#####"},  // Q
    {"#..#", "#..#", "#..#", "#..#", "####"},   // U
    {"#", "#", "#", "#", "#"},                  // I
    {"#..#", "##.#", "#.##", "#..#", "#..#"},   // N
    {"###", ".#.", ".#.", ".#.", ".#."},        // T
    {"####", "#..#", "####", "#..#", "#..#"},   // A
    {"####", "#..#", "###.", "#.#.", "#..#"},   // R
    {"####", "#..#", "####", "#..#", "#..#"},   // A
}};
constexpr int kLetterWidth[] = {5, 4, 1, 4, 3, 4, 4, 4};
constexpr int kBannerLeft = 6;  // column of the bottom row's first stroke

std::array<std::string, 6> BuildBannerLines() {
  Picture pic;
  for (int row = 1; row <= 5; ++row) {
    // The ground: a line in every other column, bright in the middle row.
    for (int col = 1; col <= 79; col += 2) {
      Colour fg = row == 3 ? kBrightBlue : kBlue;
      pic.Put(row, col, kHLine, fg, kBlack);
    }
    // Each row above the bottom one stands one column further right: the slant.
    int col = kBannerLeft + (5 - row);
    for (size_t n = 0; n < kLetters.size(); ++n) {
      std::string_view strokes = kLetters[n][row - 1];
      for (size_t i = 0; i < strokes.size(); ++i) {
        if (strokes[i] != '#') continue;
        int x = col + 2 * static_cast<int>(i);
        pic.Put(row, x, kUpperHalf, kRed, kBlack);
        pic.Put(row, x + 1, kUpperHalf, kRed, kBlack);
      }
      col += 2 * kLetterWidth[n] + 1;
    }
  }
  art::ColourState state;
  auto rows = art::EncodeRows(pic, 1, 5, state);
  std::array<std::string, 6> lines;
  for (int row = 1; row <= 5; ++row) lines[row] = rows[row];
  lines[1] = "\x1b[?7h\x1b[40m\x1b[2J" + lines[1];
  return lines;
}

std::string Repeat(char ch, int n) { return std::string(static_cast<size_t>(n), ch); }

// One command of the menu box: bracket, letter, rest.
std::string Command(char letter, std::string_view rest) {
  return std::string("\x1b[0;36m(\x1b[1;33m") + letter + "\x1b[0;36m" + std::string(rest);
}

std::array<std::string, 23> BuildMenuPanelLines() {
  std::array<std::string, 23> l;
  l[7] = "\x1b[10C\x1b[0;31m\xda" + Repeat('\xc4', 15) +
         "\xb4 \x1b[1;37mGAME SETTINGS by SYSOP \x1b[0;31m\xc3" + Repeat('\xc4', 15) + "\xbf";
  l[8] = "\x1b[10C\xb3   \x1b[1mNumber of Games Allowed Per Person.......\x1b[12C\x1b[0;31m\xb3";
  l[9] = "\x1b[10C\xb3   \x1b[1mNumber of Games You Are Playing..........\x1b[12C\x1b[0;31m\xb3";
  l[10] = "\x1b[10C\xb3   \x1b[1mNumber of Games You May Join/Start.......\x1b[12C\x1b[0;31m\xb3";
  l[11] =
      "\x1b[10C\xb3   \x1b[1mTurns Forfeited If Not Played In.........    Days    \x1b[0;31m\xb3";
  l[12] = "\x1b[10C\xc0" + Repeat('\xc4', 56) + "\xd9";
  l[13] = "\x1b[32m\xda" + Repeat('\xc4', 29) + "\xb4 \x1b[1;37mGAME STATISTICS \x1b[0;32m\xc3" +
          Repeat('\xc4', 29) + "\xbf";
  l[14] = "\xb3 You Are Playing:\x1b[60C\xb3";
  l[15] = "\xb3 Needing Players:\x1b[60C\xb3";
  l[16] = "\xb3 Your Turn In:\x1b[63C\xb3";
  l[17] = "\xc0" + Repeat('\xc4', 77) + "\xd9";
  l[18] = "\x1b[8C\x1b[1;34m\xc9" + Repeat('\xcd', 26) + "\xb5 \x1b[37mMENU \x1b[34m\xc6" +
          Repeat('\xcd', 29) + "\xbb";
  // Three columns of commands at 12, 33 and 56; the box's right side at 73.
  // After the box's left side the cursor stands at column 10.
  l[19] = "\x1b[8C\xba  " + Command('T', ")ake Your Turn") + "\x1b[5C" +
          Command('J', ")oin Game Waiting") + "\x1b[4C" + Command('S', ")end Message") +
          "   \x1b[1;34m\xba";
  l[20] = "\x1b[8C\xba  " + Command('V', ")iew Scores") + "\x1b[8C" +
          Command('C', ")reate New Game") + "\x1b[6C" + Command('W', ")ho's On") +
          "\x1b[7C\x1b[1;34m\xba";
  l[21] = "\x1b[8C\xba  " + Command('I', ")nstructions") + "\x1b[7C" + Command('Q', ")uit To BBS") +
          "\x1b[10C" + "\x1b[0;31m(\x1b[1;31mP\x1b[0;31m)lay Zeldrik " + "  \x1b[1;34m\xba";
  l[22] = "\x1b[8C\xc8" + Repeat('\xcd', 63) + "\xbc\x1b[0m";
  return l;
}

}  // namespace

const std::array<std::string, 6>& TitleBannerLines() {
  static const std::array<std::string, 6> lines = BuildBannerLines();
  return lines;
}

const std::array<std::string, 23>& MenuPanelLines() {
  static const std::array<std::string, 23> lines = BuildMenuPanelLines();
  return lines;
}

void DrawTitleBanner(doorkit::Door& door) {
  const auto& lines = TitleBannerLines();
  for (int row = 1; row <= 5; ++row) {
    door.GotoXY(row, 1);
    door.PrintText(lines[row]);
  }
}

void DrawMenuPanel(doorkit::Door& door) {
  const auto& lines = MenuPanelLines();
  for (int row = 7; row <= 22; ++row) {
    door.GotoXY(row, 1);
    door.PrintText(lines[row]);
  }
}

void ShowMenuScreen(doorkit::Door& door, const MenuValues& v) {
  door.ClearScreen();
  DrawTitleBanner(door);
  door.GotoXY(6, 1);
  door.SetColor(kBrightBlue, kBlack);
  door.PrintText(door.CenterText(" Version 1.0 "));
  DrawMenuPanel(door);
  struct Field {
    int row, col;
    Colour fg;
    std::string text;
  };
  const Field fields[] = {
      {8, 56, kBrightMagenta, doorkit::SignedNumText(v.gamesAllowed)},
      {9, 56, kBrightMagenta, doorkit::SignedNumText(v.gamesPlaying)},
      {10, 56, kYellow, doorkit::SignedNumText(v.gamesFree)},
      {11, 56, kBrightMagenta, doorkit::SignedNumText(v.forfeitDays)},
      {14, 18, kCyan, v.playingList},
      {15, 18, kLightRed, v.waitingList},
      {16, 18, kYellow, v.yourTurnList},
  };
  for (const Field& f : fields) {
    door.GotoXY(f.row, f.col);
    door.SetColor(f.fg, kBlack);
    door.PrintText(f.text);
  }
}

void ShowOpeningScreen(doorkit::Door& door) {
  door.ClearScreen();
  DrawTitleBanner(door);
  door.GotoXY(6, 1);
  door.SetColor(kBrightBlue, kBlack);
  door.PrintText(door.CenterText("\xc4\xc4 Version 1.0 \xc4\xc4"));
  door.FlushInput();
  door.GotoXY(22, 28);
  door.SetColor(kBrightCyan, kBlack);
  door.PrintText("Press Any Key to Continue");
  door.WaitKey();
}

void ShowInstructions(doorkit::Door& door, const std::string& programDir) {
  door.ClearScreen();
  door.SetColor(kBrightCyan, kBlack);
  door.ShowFile(programDir + game::kInstructionsFileName, 1);
  // Every page of the pager starts at the top, so the text ends on row 23 at the
  // lowest: the prompt goes on row 22, or below the text when a full page left
  // row 22 written, and never below the window, where the sysop's status line is.
  const doorkit::LocalScreen& screen = door.Screen();
  door.GotoXY(std::min(std::max(screen.Row(), 22), screen.WinBottom()), 28);
  door.SetColor(kYellow, kBlack);
  door.PrintText("Press Any Key to Continue");
  door.WaitKey();
}

}  // namespace screens
