// The hand-over between the two door programs: the node's return flag file that
// the computer-opponent program leaves for QUINTARA. Only its existence counts.
#pragma once

#include <string>
#include <string_view>

#include "game/shared_file.h"

namespace game {

// "<node>h.flg" in the program directory.
std::string ReturnFlagPath(const std::string& programDir, std::string_view nodeId);
// Adds "This file is only a flag." and CR LF, creating the file when missing.
void WriteReturnFlag(const std::string& path, const RetryPause& pause);
// Whether the flag was there; it is deleted (under its lock) when it was.
bool TakeReturnFlag(const std::string& path, const RetryPause& pause);

}  // namespace game
