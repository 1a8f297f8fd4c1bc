// The hand-over between the two door programs: the node's return flag file that
// the computer-opponent program leaves for QUINTARA. It names the call it was
// left for, so that a flag a killed program left behind greets nobody else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/shared_file.h"

namespace game {

// Longer than any hand-over takes (an exec and a start-up, a wait for a file
// another node holds); a flag older than this was left by a call that ended.
inline constexpr int32_t kReturnFlagSeconds = 300;

// The call a flag is for: the caller, the moment (the clock's date and seconds
// since midnight) and the process, which an exec keeps.
struct ReturnCall {
  std::string caller;
  std::string date;  // mm-dd-yyyy
  int32_t seconds = 0;
  int64_t pid = 0;
};

// "<node>h.flg" in the program directory.
std::string ReturnFlagPath(const std::string& programDir, std::string_view nodeId);
// The flag's text: "This file is only a flag." and a line each for the call.
std::string ReturnFlagText(const ReturnCall& call);
// Writes the flag for `call`, replacing one that was there.
void WriteReturnFlag(const std::string& path, const ReturnCall& call, const FileAccess& files);
// Deletes the flag when there is one; true when it was left for `now`: the same
// caller and process, written at most kReturnFlagSeconds before (or after: a
// clock stepped back a little across the exec is no other call).
bool TakeReturnFlag(const std::string& path, const ReturnCall& now, const FileAccess& files);
void DeleteReturnFlag(const std::string& path, const FileAccess& files);

}  // namespace game
