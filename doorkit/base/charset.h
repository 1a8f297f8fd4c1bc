// The caller's character set, as the sysop names it.
#pragma once

#include <optional>
#include <string_view>

namespace doorkit {

// kAuto asks the terminal at the start of the call.
enum class Charset { kAuto, kCp437, kUtf8 };

// "auto", "cp437", "utf8" (also "utf-8"), case ignored.
std::optional<Charset> CharsetNamed(std::string_view name);

}  // namespace doorkit
