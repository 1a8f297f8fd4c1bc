// Text that came from outside the program (a drop file, a shared file, another
// caller) before it is shown to a caller or written into a screen or bulletin.
#pragma once

#include <string>
#include <string_view>

namespace doorkit {

// Control bytes (below 32, and 127) as blanks: a name or record field can then
// never clear, beep, move or hang the terminal of whoever reads it. The other
// bytes, code page 437 characters, stay as they are.
std::string CleanText(std::string_view text);
// True when CleanText would change nothing.
bool IsClean(std::string_view text);

}  // namespace doorkit
