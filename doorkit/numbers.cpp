#include "doorkit/numbers.h"

#include "doorkit/base/decimal.h"

namespace doorkit {

int32_t ReadNumber(std::string_view text) {
  return static_cast<int32_t>(WholeNumber(text, number_rule::kTyped));
}

}  // namespace doorkit
