/*
 * Cuts a text at each LF in one pass, copying nothing, so the text must outlive the result.
 */
#include "doorkit/base/text_lines.h"

namespace doorkit {

std::vector<std::string_view> SplitLines(std::string_view text, FinalCr finalCr) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    const bool ended = lf != std::string_view::npos;
    std::string_view line = text.substr(start, (ended ? lf : text.size()) - start);
    // finalCr matters only without an LF: a last "b\r" gives "b" or stays.
    const bool dropCr = ended || finalCr == FinalCr::kRemoved;
    if (dropCr && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = ended ? lf + 1 : text.size();
  }
  return lines;
}

}  // namespace doorkit
