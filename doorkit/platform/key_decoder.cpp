#include "doorkit/platform/key_decoder.h"

#include <array>
#include <charconv>

namespace doorkit {

namespace {

constexpr size_t kMaxParams = 16;
constexpr uint8_t kScanAltF1 = 104;

LocalKey Extended(uint8_t scan) { return {0, scan, false}; }
LocalKey Character(uint8_t ch) { return {ch, 0, false}; }

std::optional<LocalKey> KeyOf(NamedKey key) {
  if (key == NamedKey::kEnter) return Character('\r');
  if (key == NamedKey::kBackspace) return Character(8);
  return Extended(ScanOf(key));
}

std::optional<LocalKey> CharacterKey(char32_t c) {
  if (c == '\r' || c == '\n') return Character('\r');
  if (c == 8 || c == 127) return Character(8);
  if (c == 0) return std::nullopt;  // would read as the start of an extended key
  if (c < 0x20) return Character(static_cast<uint8_t>(c));
  if (auto b = UnicodeToCp437(c)) return Character(*b);
  return std::nullopt;
}

std::optional<LocalKey> AltKey(char32_t c) {
  if (uint8_t scan = AltScanOf(c)) return LocalKey{0, scan, true};
  return std::nullopt;
}

// Alt held with a function key: Alt-F1 .. Alt-F10.
std::optional<LocalKey> AltFunctionKey(NamedKey key) {
  auto n = static_cast<int>(key) - static_cast<int>(NamedKey::kF1);
  if (n >= 0 && n < 10) return LocalKey{0, static_cast<uint8_t>(kScanAltF1 + n), true};
  return std::nullopt;
}

// Parameters "p1;p2": p1 (default 1) and the xterm modifier p2 (1 = none).
void SplitParams(const std::string& params, int& p1, int& modifier) {
  p1 = 1;
  modifier = 1;
  size_t semi = params.find(';');
  std::string_view first(params.data(), semi == std::string::npos ? params.size() : semi);
  if (!first.empty()) std::from_chars(first.data(), first.data() + first.size(), p1);
  if (semi != std::string::npos) {
    std::string_view second(params.data() + semi + 1, params.size() - semi - 1);
    std::from_chars(second.data(), second.data() + second.size(), modifier);
  }
}

std::optional<NamedKey> LetterKey(char32_t final) {
  switch (final) {
    case 'A':
      return NamedKey::kUp;
    case 'B':
      return NamedKey::kDown;
    case 'C':
      return NamedKey::kRight;
    case 'D':
      return NamedKey::kLeft;
    case 'H':
      return NamedKey::kHome;
    case 'F':
      return NamedKey::kEnd;
    case 'P':
      return NamedKey::kF1;
    case 'Q':
      return NamedKey::kF2;
    case 'R':
      return NamedKey::kF3;
    case 'S':
      return NamedKey::kF4;
    case 'Z':
      return NamedKey::kBackTab;
    default:
      return std::nullopt;
  }
}

std::optional<NamedKey> TildeKey(int code) {
  switch (code) {
    case 1:
    case 7:
      return NamedKey::kHome;
    case 2:
      return NamedKey::kInsert;
    case 3:
      return NamedKey::kDelete;
    case 4:
    case 8:
      return NamedKey::kEnd;
    case 5:
      return NamedKey::kPageUp;
    case 6:
      return NamedKey::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + code - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<NamedKey>(static_cast<int>(NamedKey::kF6) + code - 17);
    case 23:
      return NamedKey::kF11;
    case 24:
      return NamedKey::kF12;
    default:
      return std::nullopt;
  }
}

}  // namespace

uint8_t ScanOf(NamedKey key) {
  static constexpr std::array<uint8_t, 25> kScans = {
      59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134,  // F1-F12
      72, 80, 75, 77, 71, 79, 73, 81, 82, 83,            // cursor block
      15, 0,  0,                                         // Shift-Tab, Enter, Backspace
  };
  return kScans[static_cast<size_t>(key)];
}

uint8_t AltScanOf(char32_t c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr uint8_t kFirst[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  for (int r = 0; r < 3; ++r) {
    size_t at = kRows[r].find(static_cast<char>(c < 0x80 ? c : 0));
    if (c < 0x80 && at != std::string_view::npos) return static_cast<uint8_t>(kFirst[r] + at);
  }
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  if (c == '-') return kScanAltMinus;
  if (c == '=') return kScanAltEquals;
  return 0;
}

std::optional<LocalKey> KeyDecoder::Next(int64_t nowMillis) {
  for (;;) {
    if (state_ == State::kIdle) {
      if (queue_.empty()) return std::nullopt;
      Input in = queue_.front();
      queue_.pop_front();
      if (auto key = Start(in)) return key;
      continue;
    }
    // Inside an escape: it only goes on while the inputs follow each other closely.
    int64_t nextAt = queue_.empty() ? nowMillis : queue_.front().at;
    if (nextAt - last_ > kEscWindowMillis) {
      if (auto key = Expire()) return key;
      continue;
    }
    if (queue_.empty()) return std::nullopt;
    Input in = queue_.front();
    queue_.pop_front();
    last_ = in.at;
    if (auto key = Continue(in)) return key;
  }
}

std::optional<LocalKey> KeyDecoder::Start(const Input& in) {
  if (in.named) return KeyOf(in.key);
  if (in.ch == 27) {
    state_ = State::kEsc;
    last_ = in.at;
    return std::nullopt;
  }
  if (metaBytes_ && in.ch >= 0x80 && in.ch <= 0xFF) return AltKey(in.ch & 0x7F);
  return CharacterKey(in.ch);
}

std::optional<LocalKey> KeyDecoder::Expire() {
  State was = state_;
  state_ = State::kIdle;
  params_.clear();
  // A lone ESC is the Escape key; a sequence cut short is dropped.
  if (was == State::kEsc) return Character(27);
  return std::nullopt;
}

std::optional<LocalKey> KeyDecoder::Continue(const Input& in) {
  const char32_t c = in.ch;
  switch (state_) {
    case State::kEsc:
      if (in.named) {
        state_ = State::kIdle;
        return AltFunctionKey(in.key);
      }
      if (c == 27) return Character(27);  // Escape twice: the first one stands alone
      if (c == '[') {
        state_ = State::kCsi;
        params_.clear();
        return std::nullopt;
      }
      if (c == 'O') {
        state_ = State::kSs3;
        return std::nullopt;
      }
      state_ = State::kIdle;
      return AltKey(c);

    case State::kSs3:
      state_ = State::kIdle;
      if (in.named) return KeyOf(in.key);
      if (c == 'M') return Character('\r');  // keypad Enter
      if (auto key = LetterKey(c)) return KeyOf(*key);
      return std::nullopt;

    case State::kLinuxF:
      state_ = State::kIdle;
      if (!in.named && c >= 'A' && c <= 'E')
        return Extended(ScanOf(static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (c - 'A'))));
      return std::nullopt;

    case State::kCsi:
    case State::kDrop:
      if (in.named) {
        state_ = State::kIdle;
        params_.clear();
        return KeyOf(in.key);
      }
      if (state_ == State::kCsi && c == '[' && params_.empty()) {
        state_ = State::kLinuxF;
        return std::nullopt;
      }
      if (c >= 0x20 && c <= 0x3F) {
        if (state_ == State::kCsi && params_.size() < kMaxParams) {
          params_ += static_cast<char>(c);
        } else {
          state_ = State::kDrop;
        }
        return std::nullopt;
      }
      {
        const bool complete = state_ == State::kCsi;
        state_ = State::kIdle;
        if (c >= 0x40 && c <= 0x7E && complete) return FinishCsi(c);
        params_.clear();
        return std::nullopt;
      }

    case State::kIdle:
      break;
  }
  return std::nullopt;
}

std::optional<LocalKey> KeyDecoder::FinishCsi(char32_t final) {
  int p1 = 1, modifier = 1;
  SplitParams(params_, p1, modifier);
  params_.clear();
  std::optional<NamedKey> key = final == '~' ? TildeKey(p1) : LetterKey(final);
  if (!key) return std::nullopt;
  // xterm's modifier is 1 + (shift 1, alt 2, ctrl 4).
  if (modifier > 1 && ((modifier - 1) & 2)) return AltFunctionKey(*key);
  return KeyOf(*key);
}

}  // namespace doorkit
