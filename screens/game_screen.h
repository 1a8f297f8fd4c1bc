// The game screen: the frame (honeycomb, panels, message box) and the fields and
// cells written over it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "doorkit/door.h"
#include "game/board.h"
#include "game/game_record.h"

namespace screens {

struct LabelPosition {
  int row = 0;
  int col = 0;
};
// Where cell n's three-character label stands (index 1..58).
const std::array<LabelPosition, game::kCellCount + 1>& CellLabelPositions();

// {foreground, background} of a cell value 0-5 (anything else shows as empty).
std::pair<doorkit::Colour, doorkit::Colour> CellColours(int value);

// The frame's fixed lines, index 1-23, each sent after GotoXY(row, 1); built once.
const std::array<std::string, 24>& GameFrameLines();
void DrawGameFrame(doorkit::Door& door);
// The fields and the 58 labels; the frame first unless keepFrame.
void DrawBoard(doorkit::Door& door, int64_t gameNumber, const game::GameRecord& record,
               const game::BoardArray& board, bool keepFrame);

}  // namespace screens
