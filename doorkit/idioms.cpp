/*
 * Wraps the door's cursor, colour, text and key calls into single steps.
 */
#include "doorkit/idioms.h"

namespace doorkit {

void WriteAt(Door& door, int row, int col, Colour fg, Colour bg, std::string_view text) {
  door.GotoXY(row, col);
  door.SetColor(fg, bg);
  door.PrintText(text);
}

void WriteCentred(Door& door, int row, Colour fg, Colour bg, std::string_view text) {
  door.GotoXY(row, 1);
  door.SetColor(fg, bg);
  door.PrintText(door.CenterText(text));
}

std::string PollKey(Door& door, int64_t maxMillis) {
  std::string key = door.GetKey();
  // A key that ends the wait is not returned here; the next call fetches it.
  if (key.empty()) door.WaitForActivity(maxMillis);
  return key;
}

}  // namespace doorkit
