// DOOR32.SYS, the drop file of most Linux BBS packages (often their only one).
#pragma once

#include <string>
#include <vector>

#include "doorkit/dropfiles/caller_info.h"

namespace doorkit {

inline constexpr int16_t kDoor32Type = 9;
inline constexpr int kDoor32Lines = 11;

// The layout's 11 lines (already split and read whole) into `c`: comm type 0
// local, 1 serial, 2 telnet; the comm or socket handle; line speed; BBS name;
// record number; real name; alias; security; minutes left; emulation (0 ASCII,
// 1 ANSI, 2 AVATAR, 3 RIP and 4 as ANSI); node number.
void ReadDoor32Sys(const std::vector<std::string>& lines, CallerInfo& c);

}  // namespace doorkit
