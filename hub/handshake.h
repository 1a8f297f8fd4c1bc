// The rlogin handshake (RFC 1282) as the hub reads it: NUL, the client's user
// name, NUL, the server's user name, NUL, terminal type/speed, NUL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hub {

inline constexpr size_t kMostHandshakeBytes = 512;

struct Handshake {
  std::string clientUser;  // the caller's name at his BBS
  std::string serverUser;  // "TAG:KEY" or "[TAG]name"
  std::string terminal;    // "ansi-bbs/38400"
};

enum class HandshakeState { kIncomplete, kComplete, kMalformed };
// What `bytes` (everything read so far) make: a complete handshake fills `out`.
HandshakeState ReadHandshake(std::string_view bytes, Handshake& out);

// The member a handshake names, with its key or, in the "[TAG]name" form that
// BBS packages' door-network modules send, without one.
struct MemberClaim {
  std::string tag;
  std::optional<std::string> key;  // empty for "[TAG]name"
};
std::optional<MemberClaim> ClaimOf(std::string_view serverUser);

// The caller's character set from his terminal type: "auto" (ask the terminal),
// "cp437" or "utf8".
std::string CharsetForTerminal(std::string_view terminal);

}  // namespace hub
