// Turns what a terminal sends for the sysop's keys into keys as the BIOS gave
// them. Pure: the console feeds it characters and decoded key names with their
// arrival times, so escape sequences and Alt timing are tested without a terminal.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "doorkit/platform/console.h"

namespace doorkit {

// Keys the terminal library has already decoded.
enum class NamedKey : uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kBackTab,
  kEnter,
  kBackspace,
};

// BIOS scan code of an extended key (0 for Enter and Backspace, which are characters).
uint8_t ScanOf(NamedKey key);
// BIOS scan code of Alt with this character (either case), 0 when it has none.
uint8_t AltScanOf(char32_t c);
// The code page 437 byte showing this printable character, if one does.
std::optional<uint8_t> UnicodeToCp437(char32_t c);

class KeyDecoder {
 public:
  // An ESC is the start of an Alt key or a sequence only when the next input comes
  // this soon; terminals send both at once, a person cannot type that fast.
  static constexpr int64_t kEscWindowMillis = 30;

  // metaBytes: the terminal sends Alt as the eighth bit (no UTF-8 locale).
  explicit KeyDecoder(bool metaBytes = false) : metaBytes_(metaBytes) {}

  void Char(char32_t c, int64_t atMillis) { queue_.push_back({false, NamedKey::kF1, c, atMillis}); }
  void Named(NamedKey key, int64_t atMillis) { queue_.push_back({true, key, 0, atMillis}); }
  // The next complete key; a lone ESC comes out once the window has passed.
  std::optional<LocalKey> Next(int64_t nowMillis);
  // While an escape is open: the moment Next will decide it without more input
  // (a lone ESC comes out then); -1 otherwise. A wait must not sleep past it.
  int64_t DecideBy() const {
    return state_ == State::kIdle || !queue_.empty() ? -1 : last_ + kEscWindowMillis + 1;
  }

 private:
  struct Input {
    bool named;
    NamedKey key;
    char32_t ch;
    int64_t at;
  };
  enum class State : uint8_t { kIdle, kEsc, kCsi, kSs3, kLinuxF, kDrop };

  std::optional<LocalKey> Start(const Input& in);
  std::optional<LocalKey> Continue(const Input& in);
  std::optional<LocalKey> Expire();
  std::optional<LocalKey> FinishCsi(char32_t final);

  bool metaBytes_;
  std::deque<Input> queue_;
  State state_ = State::kIdle;
  int64_t last_ = 0;
  std::string params_;
};

}  // namespace doorkit
