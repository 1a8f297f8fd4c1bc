// AVATAR output that survives the caller's line. BBS packages and telnet servers
// turn every LF byte on its way to the caller into CR LF, so an LF that stands
// as a command's argument (row or column 10, attribute 10, a count of 10) or
// that is meant to keep the column reaches the caller with a CR in it. These
// give the same cells on the local interpreter without such an LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/terminal/local_screen.h"

namespace doorkit {

// The shortest ANSI colour change that takes the local interpreter from
// attribute `from` to `to`; empty when they are alike.
std::string SgrChange(uint8_t from, uint8_t to);

// ^V^H row col; a 10 is reached from 9 by a step down or right.
std::string AvatarGoto(int row, int col);

// ^V^A attribute. Attribute 10 (bright green on black) has no AVATAR form
// without the byte 10: ANSI gives it, which the local interpreter takes in
// AVATAR mode as AVATAR terminals do.
std::string AvatarSetAttr(uint8_t from, uint8_t attr);
// The same, right whatever colour the terminal has when it arrives, as ^V^A is.
std::string AvatarAttr(uint8_t attr);

// ^Y character count; a count of 10 goes as 9 and 1.
std::string AvatarRepeat(uint8_t ch, int count);

// Every LF byte in `bytes` comes right after a CR byte.
bool LineFeedsSafe(std::string_view bytes);

// `bytes` as the caller must get them when the local screen stands as
// `screen` (which decodes AVATAR): the same cells, cursor and colour, with
// every LF a real line feed after a real CR. Commands that cannot be said
// another way are replaced by the changes they make, where a cell they give
// character 10 (which no code carries) becomes a blank: the local screen is to
// be fed the result, so that it shows what the caller sees. What is left
// unfinished at the end of `bytes` or in insert mode goes as it is.
std::string LineSafeAvatar(const LocalScreen& screen, std::string_view bytes);

}  // namespace doorkit
