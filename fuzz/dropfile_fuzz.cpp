// One drop-file reader (DROP_TYPE 1-8) over any bytes: a file is read or refused
// with a reason, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/base/outside_text.h"
#include "doorkit/base/text_pieces.h"
#include "doorkit/dropfiles/caller_info.h"

#ifndef DROP_TYPE
#error "DROP_TYPE names the layout, 1-8"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto caller = doorkit::ReadDropFile(DROP_TYPE, bytes, &error);
  if (!caller && error.empty()) __builtin_trap();
  if (caller) {
    // What start-up does with the fields next.
    doorkit::CallerInfo c = *caller;
    c.userName = doorkit::CleanText(doorkit::ProperCase(c.userName));
    c.location = doorkit::CleanText(c.location);
  }
  return 0;
}
