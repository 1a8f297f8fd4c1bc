// The rule every program reads a typed or written number by.
#pragma once

#include <string_view>

namespace doorkit {

// The decimal number at the start of `text` (leading blanks skipped, optional
// sign, digits, optional fraction), read up to the first character that cannot
// continue it ("0x10" is 0, "1e3" is 1); 0 when there is none. `found`, when
// given, tells whether there was one.
double DecimalNumber(std::string_view text, bool* found = nullptr);

}  // namespace doorkit
