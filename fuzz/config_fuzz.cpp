// ParseConfig over any bytes: it must never fail, whatever a sysop's editor wrote.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "doorkit/dropfiles/caller_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  doorkit::ConfigItems c = doorkit::ParseConfig(text);
  // The path decides the layout; both must hold for anything read.
  (void)doorkit::DecideDropType(c.dropFilePath);
  if (c.dropFilePath.size() != c.dropFileAsWritten.size()) __builtin_trap();
  return 0;
}
