// The reading of node message files: the quoted item and the take's line split.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/node_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);

  const std::string item = game::ReadQuotedItem(content);
  if (item.size() > content.size() || item.find_first_of("\r\n") != std::string::npos) {
    std::abort();
  }

  // Taking message after message consumes the file: every take is a non-empty
  // line without its end, the rest always shrinks, and nothing is left at the end.
  std::string_view rest = content;
  size_t lines = 0;
  for (;;) {
    game::FirstMessage m = game::SplitFirstMessage(rest);
    if (!m.line) break;
    if (m.line->empty() || m.line->find('\n') != std::string::npos) std::abort();
    if (m.rest.size() >= rest.size()) std::abort();
    if (rest.substr(rest.size() - m.rest.size()) != m.rest) std::abort();
    (void)game::ReadQuotedItem(*m.line);
    rest = m.rest;
    ++lines;
  }
  if (lines > content.size()) std::abort();
  if (rest.find_first_not_of("\r\n") != std::string_view::npos) std::abort();
  return 0;
}
