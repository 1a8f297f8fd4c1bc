/*
 * Turns the members file into Member records and answers the questions asked of them: which member
 * has a tag, whether a key matches, whether an address lies in a network. LoadMembers checks the
 * file itself and hands its text to ParseMembers, which stops at the first bad line. Addresses of
 * both families become one 16-byte form in ParseAddress, and Contains relies on that to compare
 * them bit by bit.
 */
#include "hub/members.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "doorkit/base/text_lines.h"

namespace hub {

namespace {

// Letters and digits of ASCII only, which the case folding in FindMember depends on.
bool ValidTag(std::string_view tag) {
  if (tag.size() < 2 || tag.size() > 6) return false;
  for (char c : tag) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

// Empty unless the whole text is a number in range; "60x" is not cut to 60.
std::optional<int> Number(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// The words are views into `line`, valid only as long as its text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

}  // namespace

std::optional<Address> ParseAddress(std::string_view text) {
  // inet_pton needs a terminating NUL, which a view does not promise.
  const std::string s(text);
  Address a;
  in_addr v4{};
  if (::inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    a.bytes[10] = a.bytes[11] = 0xff;
    std::memcpy(a.bytes.data() + 12, &v4, 4);
    a.v4 = true;
    return a;
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    std::memcpy(a.bytes.data(), &v6, 16);
    static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    a.v4 = std::memcmp(a.bytes.data(), kMapped, 12) == 0;
    return a;
  }
  return std::nullopt;
}

std::string AddressText(const Address& a) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (a.v4) {
    ::inet_ntop(AF_INET, a.bytes.data() + 12, buf, sizeof buf);
  } else {
    ::inet_ntop(AF_INET6, a.bytes.data(), buf, sizeof buf);
  }
  return buf;
}

std::optional<Network> ParseNetwork(std::string_view text) {
  const size_t slash = text.find('/');
  auto base = ParseAddress(text.substr(0, slash));
  if (!base) return std::nullopt;
  // Without a slash the network is one single address: all 128 bits count.
  Network n{*base, 128};
  if (slash != std::string_view::npos) {
    auto bits = Number(text.substr(slash + 1), 0, base->v4 ? 32 : 128);
    if (!bits) return std::nullopt;
    n.prefix = base->v4 ? 96 + *bits : *bits;
  }
  return n;
}

bool Contains(const Network& n, const Address& a) {
  for (int bit = 0; bit < n.prefix; ++bit) {
    const int byte = bit / 8, mask = 0x80 >> (bit % 8);
    if ((n.base.bytes[byte] & mask) != (a.bytes[byte] & mask)) return false;
  }
  return true;
}

std::optional<std::vector<Member>> ParseMembers(std::string_view text, std::string& error) {
  std::vector<Member> members;
  int lineNumber = 0;
  for (std::string_view raw : doorkit::SplitLines(text)) {
    ++lineNumber;
    std::string_view line = raw;
    // A comment starts at any '#', even inside a word, so a key cannot contain one.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    const std::vector<std::string_view> w = Words(line);
    if (w.empty()) continue;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (w.size() < 4 || w.size() > 5) {
      error = where + "not TAG KEY MINUTES ADDRESSES [PORT]";
      return std::nullopt;
    }
    Member m;
    m.tag = std::string(w[0]);
    if (!ValidTag(m.tag)) {
      error = where + "a tag is 2 to 6 letters or digits";
      return std::nullopt;
    }
    // Case is ignored, so "zeph" after "ZEPH" is a duplicate.
    if (FindMember(members, m.tag) != nullptr) {
      error = where + "tag " + m.tag + " is already a member";
      return std::nullopt;
    }
    // No error message here quotes the key.
    m.key = std::string(w[1]);
    auto minutes = Number(w[2], 1, 1440);
    if (!minutes) {
      error = where + "minutes are a whole number from 1 to 1440";
      return std::nullopt;
    }
    m.minutes = *minutes;
    std::string_view list = w[3];
    while (!list.empty()) {
      const size_t comma = list.find(',');
      auto net = ParseNetwork(list.substr(0, comma));
      if (!net) {
        error = where + "\"" + std::string(list.substr(0, comma)) + "\" is no address or network";
        return std::nullopt;
      }
      m.from.push_back(*net);
      // After the last entry the list becomes empty, which ends the loop.
      list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    if (w.size() == 5) {
      auto port = Number(w[4], 1, 65535);
      if (!port) {
        error = where + "a port is a number from 1 to 65535";
        return std::nullopt;
      }
      m.port = *port;
    }
    members.push_back(std::move(m));
  }
  return members;
}

// The pointer is into `members` and lasts only while that vector is unchanged.
const Member* FindMember(const std::vector<Member>& members, std::string_view tag) {
  for (const Member& m : members) {
    if (m.tag.size() != tag.size()) continue;
    bool same = true;
    for (size_t i = 0; i < tag.size(); ++i) {
      // Setting bit 0x20 makes 'O' (0x4f) and 'o' (0x6f) equal and leaves digits as they are.
      same = same && (m.tag[i] | 0x20) == (tag[i] | 0x20);
    }
    if (same) return &m;
  }
  return nullptr;
}

bool KeysEqual(std::string_view a, std::string_view b) {
  // Every byte of the longer one is looked at, whatever the lengths.
  const size_t n = std::max(a.size(), b.size());
  // Lengths must count separately: the shorter key is padded with zeros below, so "abc" and "abc"
  // plus a NUL would otherwise match.
  unsigned diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    diff |= x ^ y;
  }
  return diff == 0;
}

bool LoadMembers(const std::string& path, std::vector<Member>& members, std::string& error) {
  // With O_NOFOLLOW a link as the last part of the path fails to open. The checks below use the
  // descriptor, so they concern the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = "cannot open the members file " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::string text;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) {
    error = "the members file " + path + " is not a plain file";
  } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    ok = false;
    error = "the members file " + path +
            " holds the members' keys and may be read by others: chmod 600 it";
  } else {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    if (n < 0) {
      ok = false;
      error = "cannot read the members file " + path + ": " + std::strerror(errno);
    }
  }
  ::close(fd);
  if (!ok) return false;
  auto parsed = ParseMembers(text, error);
  if (!parsed) {
    error = path + " " + error;
    return false;
  }
  // Replaced only on success; after a failure the caller's list is as it was.
  members = std::move(*parsed);
  return true;
}

}  // namespace hub
