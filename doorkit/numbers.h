// How the doors read a number the caller typed.
#pragma once

#include <cstdint>
#include <string_view>

namespace doorkit {

// A number the caller typed, by the system's number rule (doorkit/base/decimal.h).
int32_t ReadNumber(std::string_view text);

}  // namespace doorkit
