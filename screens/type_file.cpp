#include "screens/type_file.h"

#include <string_view>

#include "doorkit/base/text_lines.h"
#include "game/shared_file.h"

namespace screens {

void TypeFile(doorkit::Door& door, const std::string& path) {
  // The file goes out raw: what the caller's terminal makes of it is not known.
  door.ForgetCallerScreen();
  std::string bytes;
  if (!game::ReadFileShared(path, bytes)) return;
  for (std::string_view line : doorkit::SplitLines(bytes)) door.PrintLine(line);
}

}  // namespace screens
