// A caller's raw telnet connection: the BBS hands the door the socket itself, so
// the door speaks the telnet protocol to the caller's client.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>

#include "doorkit/platform/line_filter.h"

namespace doorkit {

namespace telnet {
inline constexpr uint8_t kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254,
                         kIac = 255;
inline constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
}  // namespace telnet

// Wraps the socket's line. Input: commands and subnegotiations are taken out,
// IAC IAC is one 0xFF, CR NUL and CR LF are one CR. Output: every 0xFF doubled.
// Open asks for binary transmission both ways, offers to echo (the client stops
// echoing locally) and to suppress go-ahead, as telnet BBS servers do; the
// client's own requests are answered once, never in a loop.
class TelnetPort final : public LineFilter {
 public:
  explicit TelnetPort(std::unique_ptr<Port> line) : LineFilter(std::move(line)) {}

  bool Open(int handshake) override;
  void Send(std::string_view bytes) override;
  bool DataWaiting() override;
  int Read() override;
  void Flush() override;
  bool CarrierLost() override;

  // Whether the client agreed to option `code` on its side / ours.
  bool ClientDoes(uint8_t code) const { return him_[code] == State::kOn; }
  bool ServerDoes(uint8_t code) const { return us_[code] == State::kOn; }

 private:
  enum class State : uint8_t { kOff, kAsked, kOn };
  enum class Input : uint8_t { kData, kAfterCr, kIac, kOption, kSub, kSubIac };

  void Pull();
  void Take(uint8_t b);
  void Answer(uint8_t verb, uint8_t code);
  void Command(uint8_t verb, uint8_t code);

  std::deque<uint8_t> in_;
  Input state_ = Input::kData;
  uint8_t verb_ = 0;
  std::array<State, 256> us_{};   // options on the door's side (WILL / WONT)
  std::array<State, 256> him_{};  // options on the client's side (DO / DONT)
};

}  // namespace doorkit
