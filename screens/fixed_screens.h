// The title banner, the main-menu boxes, the opening screen and the instructions.
#pragma once

#include <string>

#include "doorkit/door.h"

namespace screens {

void DrawTitleBanner(doorkit::Door& door);
void DrawMenuPanel(doorkit::Door& door);
void ShowOpeningScreen(doorkit::Door& door);
void ShowInstructions(doorkit::Door& door, const std::string& programDir);

}  // namespace screens
