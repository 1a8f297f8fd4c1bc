// Redraws that send only what changed: given the screen the caller has (the
// local screen) and the screen a drawing would leave, the bytes that turn one
// into the other with few cursor moves and colour changes.
#pragma once

#include <optional>
#include <string>

#include "doorkit/terminal/local_screen.h"

namespace doorkit {

enum class ScreenCodes { kAnsi, kAvatar };

// Bytes that turn `from` into `to` as the caller sees it: cell for cell and
// attribute for attribute, but for blanks, which are right on the background
// `to` gives them whatever their foreground (it shows nowhere); they leave the
// cursor and the current attribute where `to` has them. Only
// codes that the caller's terminal and the local interpreter take alike are
// used, AVATAR ones without an LF that a line turning LF into CR LF would
// change (see line_safe.h), and the first move is a position, never a relative move, so that a
// cursor waiting to wrap or not homed by a clear does not matter. Nothing when
// some cell of `to` cannot be written that way (a control character, the last
// cell of the screen, which scrolls at once locally), when either screen is in
// the middle of a sequence, or when the bytes would not give `to`.
std::optional<std::string> EncodeChanges(const LocalScreen& from, const LocalScreen& to,
                                         ScreenCodes codes);

// As EncodeChanges, but every cell as `to` has it, blanks' foregrounds too.
std::optional<std::string> EncodeCells(const LocalScreen& from, const LocalScreen& to,
                                       ScreenCodes codes);

// The clear each code set sends before a screen drawn from blank: ANSI
// ESC[m ESC[2J (blank in white on black), AVATAR FF (blank in cyan).
std::string ClearCode(ScreenCodes codes);

// ClearCode, then the bytes from the cleared screen to `to`, every attribute
// as `to` has it.
std::optional<std::string> EncodeFromClear(const LocalScreen& from, const LocalScreen& to,
                                           ScreenCodes codes);

}  // namespace doorkit
