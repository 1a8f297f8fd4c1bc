// The kit's own reading of its numeric messages.
#include <cstdint>
#include <string_view>

#include "doorkit/base/decimal.h"
#include "doorkit/door.h"
#include "doorkit/door_state.h"

namespace doorkit {

int32_t LeadingInt(std::string_view text) {
  return static_cast<int32_t>(WholeNumber(text, number_rule::kKitField));
}

}  // namespace doorkit
