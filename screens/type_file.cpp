#include "screens/type_file.h"

#include <string_view>

#include "game/shared_file.h"

namespace screens {

void TypeFile(doorkit::Door& door, const std::string& path) {
  // The file goes out raw: what the caller's terminal makes of it is not known.
  door.ForgetCallerScreen();
  std::string bytes;
  if (!game::ReadFileShared(path, bytes)) return;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    door.PrintLine(line);
    start = next;
  }
}

}  // namespace screens
