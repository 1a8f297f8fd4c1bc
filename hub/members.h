// The hub's members file: one member BBS a line, `TAG KEY MINUTES ADDRESSES [PORT]`,
// `#` comments. It holds the members' keys, so only its owner may read it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hub {

// An IPv4 or IPv6 address, IPv4 kept as an IPv4-mapped IPv6 address so that one
// comparison serves both (a dual-stack socket reports IPv4 callers so).
struct Address {
  std::array<uint8_t, 16> bytes{};
  bool v4 = false;
};
std::optional<Address> ParseAddress(std::string_view text);
std::string AddressText(const Address& a);

// An address or a network in CIDR form ("192.0.2.0/24", "2001:db8::/32").
struct Network {
  Address base;
  int prefix = 128;  // in bits of the 16-byte form
};
std::optional<Network> ParseNetwork(std::string_view text);
bool Contains(const Network& n, const Address& a);

struct Member {
  std::string tag;  // 2 to 6 letters or digits
  std::string key;
  int minutes = 0;  // each caller's time for a call
  std::vector<Network> from;
  int port = 0;  // the member's own local port for [TAG]name handshakes; 0 none
};

// Every member of the file's text; empty, with `error` naming the line, when a
// line is not a member.
std::optional<std::vector<Member>> ParseMembers(std::string_view text, std::string& error);
const Member* FindMember(const std::vector<Member>& members, std::string_view tag);
// Compares two keys in a time that does not depend on where they differ.
bool KeysEqual(std::string_view a, std::string_view b);

// Reads the members file; refuses one that group or others may read (as ssh
// refuses its keys), a link, or a file that is not a member list. False with
// `error` set.
bool LoadMembers(const std::string& path, std::vector<Member>& members, std::string& error);

}  // namespace hub
