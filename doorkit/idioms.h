// Small idioms of the door programs' screens, on the kit's own operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/door.h"

namespace doorkit {

// GotoXY, SetColor, PrintText.
void WriteAt(Door& door, int row, int col, Colour fg, Colour bg, std::string_view text);
// The text centred on `row` (CenterText written from column 1).
void WriteCentred(Door& door, int row, Colour fg, Colour bg, std::string_view text);
// A GetKey poll that, when nothing came, sleeps until something happens (a key,
// a watched file, a hang-up) or `maxMillis` at most (-1: the kit's own time).
std::string PollKey(Door& door, int64_t maxMillis = -1);

}  // namespace doorkit
