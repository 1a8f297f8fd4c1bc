#include "doorkit/call_hand_over.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <vector>

namespace doorkit {

namespace {

constexpr char kHex[] = "0123456789abcdef";

std::string Hex(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

}  // namespace

std::string EncodeHandOver(const CallHandOver& h) {
  std::string out = "pid=" + std::to_string(h.pid);
  if (h.utf8) out += std::string(";utf8=") + (*h.utf8 ? "1" : "0");
  out += ";node=" + Hex(h.nodeId);
  if (h.presenceFd >= 0) out += ";lock=" + std::to_string(h.presenceFd);
  // The line's own text holds hexadecimal digits and dots only.
  out += ";term=" + h.terminal;
  return out;
}

std::optional<CallHandOver> DecodeHandOver(std::string_view text) {
  CallHandOver h;
  bool pid = false;
  while (!text.empty()) {
    const size_t end = text.find(';');
    const std::string_view item = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
    if (key == "pid") {
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), h.pid);
      if (ec != std::errc() || p != value.data() + value.size()) return std::nullopt;
      pid = true;
    } else if (key == "utf8") {
      if (value != "0" && value != "1") return std::nullopt;
      h.utf8 = value == "1";
    } else if (key == "node") {
      std::optional<std::string> node = Unhex(value);
      if (!node) return std::nullopt;
      h.nodeId = *node;
    } else if (key == "lock") {
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), h.presenceFd);
      if (ec != std::errc() || p != value.data() + value.size() || h.presenceFd < 0) {
        return std::nullopt;
      }
    } else if (key == "term") {
      if (value.find_first_not_of("0123456789abcdef.") != std::string_view::npos) {
        return std::nullopt;
      }
      h.terminal = std::string(value);
    }
    // Another key is a later program's: left alone.
  }
  if (!pid) return std::nullopt;
  return h;
}

std::optional<CallHandOver> TakeHandOverFromEnvironment() {
  const char* value = std::getenv(kHandOverVariable);
  if (value == nullptr) return std::nullopt;
  std::optional<CallHandOver> h = DecodeHandOver(value);
  unsetenv(kHandOverVariable);
  if (!h || h->pid != static_cast<int64_t>(getpid())) return std::nullopt;
  return h;
}

void CarryAcrossExec(const CallHandOver& h) {
  if (h.presenceFd >= 0) ::fcntl(h.presenceFd, F_SETFD, 0);
  setenv(kHandOverVariable, EncodeHandOver(h).c_str(), 1);
}

void UndoCarry(const CallHandOver& h) {
  unsetenv(kHandOverVariable);
  if (h.presenceFd >= 0) ::fcntl(h.presenceFd, F_SETFD, FD_CLOEXEC);
}

}  // namespace doorkit
