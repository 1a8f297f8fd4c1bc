/*
 * Works only on bytes already received and keeps no state, so the caller can run ReadHandshake
 * again on its growing buffer until the answer is no longer incomplete. The server user name it
 * yields then goes to ClaimOf, and the terminal field to CharsetForTerminal.
 */
#include "hub/handshake.h"

#include <algorithm>
#include <array>

namespace hub {

HandshakeState ReadHandshake(std::string_view bytes, Handshake& out) {
  if (!bytes.empty() && bytes[0] != '\0') return HandshakeState::kMalformed;
  std::array<std::string, 3> fields;
  // Starts after the leading NUL; empty input finds no terminator and so counts as incomplete.
  size_t at = 1;
  for (std::string& field : fields) {
    const size_t end = bytes.find('\0', at);
    if (end == std::string_view::npos) {
      return bytes.size() >= kMostHandshakeBytes ? HandshakeState::kMalformed
                                                 : HandshakeState::kIncomplete;
    }
    field = std::string(bytes.substr(at, end - at));
    at = end + 1;
  }
  // `at` is now one past the last NUL, so a byte beyond the handshake makes it malformed.
  if (at > kMostHandshakeBytes || at != bytes.size()) return HandshakeState::kMalformed;
  for (const std::string& f : fields) {
    for (char c : f) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 32 || b == 127) return HandshakeState::kMalformed;
    }
  }
  // A caller name of spaces alone is refused too; an empty terminal type is let through.
  if (fields[0].find_first_not_of(' ') == std::string::npos || fields[1].empty()) {
    return HandshakeState::kMalformed;
  }
  out = {fields[0], fields[1], fields[2]};
  return HandshakeState::kComplete;
}

std::optional<MemberClaim> ClaimOf(std::string_view serverUser) {
  if (serverUser.starts_with('[')) {
    const size_t close = serverUser.find(']');
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    return MemberClaim{std::string(serverUser.substr(1, close - 1)), std::nullopt};
  }
  const size_t colon = serverUser.find(':');
  // The first colon splits: "ZEPH:a:b" has key "a:b", and "ZEPH:" an empty key, not a missing one.
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  return MemberClaim{std::string(serverUser.substr(0, colon)),
                     std::string(serverUser.substr(colon + 1))};
}

std::string CharsetForTerminal(std::string_view terminal) {
  std::string t(terminal.substr(0, terminal.find('/')));
  std::transform(t.begin(), t.end(), t.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  if (t.find("utf") != std::string::npos) return "utf8";
  // The BBS terminals: ANSI in code page 437.
  for (std::string_view p : {"ansi", "pcansi", "scoansi", "syncterm", "cp437", "avatar"}) {
    if (t.starts_with(p)) return "cp437";
  }
  return "auto";  // xterm, linux, vt100 and the like: the terminal is asked
}

}  // namespace hub
