#include "game/hand_over.h"

#include "game/door_files.h"
#include "game/node_messages.h"

namespace game {

std::string ReturnFlagPath(const std::string& programDir, std::string_view nodeId) {
  return NodeFilePath(programDir, nodeId, kReturnFlagSuffix);
}

void WriteReturnFlag(const std::string& path, const RetryPause& pause) {
  WithLockedFile(path, OpenMode::kMayCreate, pause, [](LockedFile& f) {
    // A line left without its end would join this one.
    std::string text;
    if (f.Size() > 0 && f.ReadAll().back() != '\n') text = "\r\n";
    f.AppendText(text + "This file is only a flag.\r\n");
  });
}

bool TakeReturnFlag(const std::string& path, const RetryPause& pause) {
  return WithLockedFile(path, OpenMode::kMustExist, pause, [](LockedFile& f) { f.Delete(); });
}

}  // namespace game
