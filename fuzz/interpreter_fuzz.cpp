// The local interpreter on arbitrary bytes: the first byte picks the window's
// rows, the rest is the stream. The cursor stays in the window, the status rows
// below it keep what was written there, and nothing reads or writes outside the
// cell buffer (the sanitizers see to that).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/terminal/local_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int rows = 1 + data[0] % doorkit::kScreenRowsMax;
  doorkit::LocalScreen screen(rows);
  screen.SetAvatarLocal(true);
  for (int r = rows + 1; r <= doorkit::kScreenRowsMax; ++r) {
    screen.WriteAt(r, 1, std::string(doorkit::kScreenCols, '#'), 0x70);
  }
  const std::string before = rows < doorkit::kScreenRowsMax
                                 ? screen.Dump(rows + 1, doorkit::kScreenRowsMax)
                                 : std::string();
  screen.Feed(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  const bool inWindow = screen.Row() >= screen.WinTop() && screen.Row() <= screen.WinBottom() &&
                        screen.Col() >= 1 && screen.Col() <= doorkit::kScreenCols;
  const bool inStep =
      screen.Cells().cursorRow == screen.Row() && screen.Cells().cursorCol == screen.Col();
  const bool statusKept =
      rows == doorkit::kScreenRowsMax || screen.Dump(rows + 1, doorkit::kScreenRowsMax) == before;
  if (!inWindow || !inStep || !statusKept) std::abort();
  return 0;
}
