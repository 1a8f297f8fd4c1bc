// Text files line by line, as BBS packages on Linux write them (LF-only, CR LF
// or mixed).
#pragma once

#include <string_view>
#include <vector>

namespace doorkit {

// What becomes of a CR that ends the text without an LF after it.
enum class FinalCr { kRemoved, kKept };

// The lines of `text` (views into it): a line ends at LF, a CR just before the
// LF is removed, and a last line without an LF still counts. An LF at the very
// end starts no further line.
std::vector<std::string_view> SplitLines(std::string_view text,
                                         FinalCr finalCr = FinalCr::kRemoved);

}  // namespace doorkit
