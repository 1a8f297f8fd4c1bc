/*
 * Turns a character set's name into its enum value by lowering ASCII letters and comparing whole
 * words; any other name gives nullopt.
 */
#include "doorkit/base/charset.h"

#include <string>

namespace doorkit {

std::optional<Charset> CharsetNamed(std::string_view name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "auto") return Charset::kAuto;
  if (lower == "cp437") return Charset::kCp437;
  if (lower == "utf8" || lower == "utf-8") return Charset::kUtf8;
  return std::nullopt;
}

}  // namespace doorkit
