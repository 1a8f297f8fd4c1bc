// The telnet protocol on a caller's socket.
#include "doorkit/platform/telnet_port.h"

#include <string>

namespace doorkit {

using namespace telnet;

namespace {

// What the door agrees to on its own side, and asks of the client.
bool WeSupport(uint8_t code) {
  return code == kBinary || code == kEcho || code == kSuppressGoAhead;
}
bool ClientMay(uint8_t code) { return code == kBinary || code == kSuppressGoAhead; }

// A socket that floods the door with bytes must not keep it from its clocks.
constexpr int kMostBytesPerPull = 4096;

}  // namespace

bool TelnetPort::Open(int handshake) {
  const bool opened = Line().Open(handshake);
  us_.fill(State::kOff);
  him_.fill(State::kOff);
  in_.clear();
  state_ = Input::kData;
  for (uint8_t code : {kBinary, kEcho, kSuppressGoAhead}) {
    us_[code] = State::kAsked;
    Command(kWill, code);
  }
  for (uint8_t code : {kBinary, kSuppressGoAhead}) {
    him_[code] = State::kAsked;
    Command(kDo, code);
  }
  return opened;
}

void TelnetPort::Command(uint8_t verb, uint8_t code) {
  const char bytes[] = {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(code)};
  Line().Send(std::string_view(bytes, sizeof bytes));
}

// One request of the client, after the rules of RFC 1143 cut down to what a door
// needs: a request that changes nothing gets no answer, so no two sides loop.
void TelnetPort::Answer(uint8_t verb, uint8_t code) {
  switch (verb) {
    case kDo:
      if (us_[code] == State::kOn) return;
      if (!WeSupport(code)) {
        Command(kWont, code);
        return;
      }
      if (us_[code] == State::kOff) Command(kWill, code);
      us_[code] = State::kOn;
      return;
    case kDont:
      if (us_[code] == State::kOn) Command(kWont, code);
      us_[code] = State::kOff;
      return;
    case kWill:
      if (him_[code] == State::kOn) return;
      if (!ClientMay(code)) {
        if (him_[code] == State::kOff) Command(kDont, code);
        him_[code] = State::kOff;
        return;
      }
      if (him_[code] == State::kOff) Command(kDo, code);
      him_[code] = State::kOn;
      return;
    case kWont:
      if (him_[code] == State::kOn) Command(kDont, code);
      him_[code] = State::kOff;
      return;
  }
}

void TelnetPort::Take(uint8_t b) {
  switch (state_) {
    case Input::kAfterCr:
      state_ = Input::kData;
      if (b == 0 || b == '\n') return;  // the second half of an Enter
      [[fallthrough]];
    case Input::kData:
      if (b == kIac) {
        state_ = Input::kIac;
      } else {
        in_.push_back(b);
        if (b == '\r') state_ = Input::kAfterCr;
      }
      return;
    case Input::kIac:
      if (b == kIac) {
        in_.push_back(kIac);
        state_ = Input::kData;
      } else if (b >= kWill && b <= kDont) {
        verb_ = b;
        state_ = Input::kOption;
      } else if (b == kSb) {
        state_ = Input::kSub;
      } else {
        state_ = Input::kData;  // NOP, go-ahead, AYT, break and the like
      }
      return;
    case Input::kOption:
      Answer(verb_, b);
      state_ = Input::kData;
      return;
    case Input::kSub:
      if (b == kIac) state_ = Input::kSubIac;
      return;
    case Input::kSubIac:
      state_ = b == kSe ? Input::kData : Input::kSub;
      return;
  }
}

void TelnetPort::Pull() {
  for (int i = 0; i < kMostBytesPerPull && Line().DataWaiting(); ++i) {
    Take(static_cast<uint8_t>(Line().Read()));
  }
}

void TelnetPort::Send(std::string_view bytes) {
  size_t from = 0;
  while (from < bytes.size()) {
    size_t ff = bytes.find('\xff', from);
    if (ff == std::string_view::npos) {
      Line().Send(bytes.substr(from));
      return;
    }
    // The 0xFF itself goes out twice: once with the run before it, once alone.
    Line().Send(bytes.substr(from, ff - from + 1));
    Line().Send("\xff");
    from = ff + 1;
  }
}

bool TelnetPort::DataWaiting() {
  Pull();
  return !in_.empty();
}

int TelnetPort::Read() {
  if (in_.empty()) Pull();
  if (in_.empty()) return 0;
  int b = in_.front();
  in_.pop_front();
  return b;
}

void TelnetPort::Flush() {
  // Commands still waiting are answered; only the caller's typing goes.
  Pull();
  in_.clear();
}

bool TelnetPort::CarrierLost() {
  if (!in_.empty()) return false;
  return Line().CarrierLost();
}

}  // namespace doorkit
