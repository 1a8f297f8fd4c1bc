// The title banner, the main-menu boxes, the opening screen and the instructions.
#pragma once

#include <array>
#include <string>

#include "doorkit/door.h"

namespace screens {

// The fixed lines, each sent after GotoXY(row, 1): banner rows 1-5, menu rows
// 7-22 (by index); built once.
const std::array<std::string, 6>& TitleBannerLines();
const std::array<std::string, 23>& MenuPanelLines();

// What the main menu's boxes show: numbers as written with their leading blank,
// lists as "  3  7".
struct MenuValues {
  int gamesAllowed = 0;
  int gamesPlaying = 0;
  int gamesFree = 0;
  int forfeitDays = 0;
  std::string playingList;
  std::string waitingList;
  std::string yourTurnList;
};

void DrawTitleBanner(doorkit::Door& door);
void DrawMenuPanel(doorkit::Door& door);
void ShowOpeningScreen(doorkit::Door& door);
// The main-menu screen without its prompt: banner, version line, boxes, values.
void ShowMenuScreen(doorkit::Door& door, const MenuValues& values);
void ShowInstructions(doorkit::Door& door, const std::string& programDir);

}  // namespace screens
