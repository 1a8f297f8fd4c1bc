/*
 * Writes, consumes and deletes a five-line text flag: marker, caller, date, seconds, process id.
 * ReturnFlagText lays the lines out and LeftFor reads them back by position, so the two must
 * change together. The functions that touch the file do so through WithLockedFile.
 */
#include "game/hand_over.h"

#include <charconv>
#include <vector>

#include "doorkit/base/text_lines.h"
#include "game/door_files.h"
#include "game/node_messages.h"

namespace game {

namespace {

constexpr std::string_view kFlagLine = "This file is only a flag.";
constexpr int32_t kSecondsPerDay = 86400;

template <class Int>
bool Number(std::string_view text, Int& out) {
  // from_chars stops at the first character it can't use, so the end check refuses text such as
  // "12x".
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool LeftFor(std::string_view text, const ReturnCall& now) {
  const std::vector<std::string_view> lines = doorkit::SplitLines(text);
  int32_t seconds = 0;
  int64_t pid = 0;
  if (lines.size() < 5 || lines[0] != kFlagLine || lines[1] != now.caller ||
      !Number(lines[3], seconds) || !Number(lines[4], pid) || pid != now.pid) {
    return false;
  }
  // Written today, or on the other side of midnight.
  int32_t age = now.seconds - seconds;
  // Across midnight, a flag written at 86390 and taken at 20 gives -86370, and adding a day makes
  // it 30 seconds old.
  if (lines[2] != now.date) age += age < 0 ? kSecondsPerDay : -kSecondsPerDay;
  return age >= -kReturnFlagSeconds && age <= kReturnFlagSeconds;
}

}  // namespace

std::string ReturnFlagPath(const std::string& programDir, std::string_view nodeId) {
  return NodeFilePath(programDir, nodeId, kReturnFlagSuffix);
}

std::string ReturnFlagText(const ReturnCall& call) {
  return std::string(kFlagLine) + "\r\n" + call.caller + "\r\n" + call.date + "\r\n" +
         std::to_string(call.seconds) + "\r\n" + std::to_string(call.pid) + "\r\n";
}

void WriteReturnFlag(const std::string& path, const ReturnCall& call, const FileAccess& files) {
  WithLockedFile(files, path, OpenMode::kMayCreate,
                 [&](LockedFile& f) { f.ReplaceAll(ReturnFlagText(call)); });
}

bool TakeReturnFlag(const std::string& path, const ReturnCall& now, const FileAccess& files) {
  bool mine = false;
  WithLockedFile(files, path, OpenMode::kMustExist, [&](LockedFile& f) {
    // Assigned afresh on each run, since WithLockedFile may run the body again after a device
    // error.
    mine = LeftFor(f.ReadAll(), now);
    // Deleted even when it doesn't match, so a stale flag is read at most once.
    f.Delete();
  });
  return mine;
}

void DeleteReturnFlag(const std::string& path, const FileAccess& files) {
  WithLockedFile(files, path, OpenMode::kMustExist, [](LockedFile& f) { f.Delete(); });
}

}  // namespace game
