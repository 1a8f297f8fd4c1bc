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

void DrawTitleBanner(doorkit::Door& door);
void DrawMenuPanel(doorkit::Door& door);
void ShowOpeningScreen(doorkit::Door& door);
void ShowInstructions(doorkit::Door& door, const std::string& programDir);

}  // namespace screens
