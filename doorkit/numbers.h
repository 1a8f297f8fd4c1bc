// How the doors read a number the caller typed.
#pragma once

#include <cstdint>
#include <string_view>

namespace doorkit {

// Leading blanks skipped; a decimal number (sign, digits, point, exponent) read up
// to the first character that cannot continue it, brought to the nearest whole
// number with halves going to the even neighbour. No number at the start gives 0.
int32_t ReadNumber(std::string_view text);

}  // namespace doorkit
