#include "screens/type_file.h"

#include <string_view>

#include "doorkit/base/text_lines.h"
#include "game/shared_file.h"

namespace screens {

void TypeFile(doorkit::Door& door, const std::string& path) {
  std::string bytes;
  // A display file, not a record the nodes share: read through the system's calls.
  if (!game::ReadFileShared(path, bytes, game::RealFileCalls())) return;
  // Every file starts at the top of a clear screen, also one that does not clear
  // or home by itself (a sysop's own, an older one), on every kind of terminal.
  door.ClearScreen();
  // The file goes out raw: what the caller's terminal makes of it is not known.
  door.ForgetCallerScreen();
  const doorkit::LocalScreen& screen = door.Screen();
  for (std::string_view line : doorkit::SplitLines(bytes)) {
    // A longer file (a score table of many winners) pages where the window
    // ends, so that its last lines and the prompt after it stay on the screen.
    if (screen.Row() >= screen.WinBottom() && !door.PagePause()) return;
    door.PrintLine(door.HomingClears(line));
  }
}

}  // namespace screens
