// Keys from the local keyboard and the caller, merged, and the line editor.
#include <algorithm>
#include <string>
#include <utility>

#include "doorkit/base/text_pieces.h"
#include "doorkit/door.h"
#include "doorkit/door_state.h"

namespace doorkit {

namespace {

bool Printable(unsigned char c) { return (c >= 32 && c <= 126) || c >= 128; }

int32_t KitSeconds(int32_t ticks) { return ticks / 18; }

}  // namespace

// Every local key passes here: F1 and F2 end the call wherever the kit is, Alt
// keys wait for the sysop-key service, the rest go to the program.
void Door::PollConsole() {
  State& s = *s_;
  if (!s.console || s.consoleSuspended || s.input.consoleJustPolled) return;
  while (std::optional<LocalKey> key = s.console->PollKey()) {
    if (key->alt) {
      s.input.altKeys.push_back(*key);
    } else if (key->ch == 0 && (key->scan == kScanF1 || key->scan == kScanF2)) {
      s.input.localKeys.clear();
      ExitDoor();
    } else if (key->ch == 0) {
      s.input.localKeys.push_back(std::string(1, '\0') + static_cast<char>(key->scan));
    } else {
      s.input.localKeys.push_back(std::string(1, static_cast<char>(key->ch)));
    }
  }
}

bool Door::PortByteWaiting() {
  State& s = *s_;
  if (s.local || !s.port) return false;
  while (!s.input.peeked && s.port->DataWaiting()) {
    int b = s.port->Read() & 0xff;
    // CR LF and CR NUL are one Enter: the second byte never reaches a program.
    if (s.input.afterCr && (b == '\n' || b == 0)) {
      s.input.afterCr = false;
      continue;
    }
    s.input.afterCr = b == '\r';
    s.input.peeked = b;
  }
  return s.input.peeked.has_value();
}

int Door::PortReadByte() {
  State& s = *s_;
  if (!PortByteWaiting()) return 0;
  int b = *s.input.peeked;
  s.input.peeked.reset();
  return b;
}

std::string Door::GetKey() {
  State& s = *s_;
  UpdateStatus(0);
  PollConsole();
  if (!s.input.localKeys.empty()) {
    std::string key = std::move(s.input.localKeys.front());
    s.input.localKeys.pop_front();
    return key;
  }
  if (PortByteWaiting()) return std::string(1, static_cast<char>(PortReadByte()));
  return {};
}

bool Door::KeyWaiting() {
  ServeSysopKeys();
  if (!s_->input.localKeys.empty()) return true;
  return PortByteWaiting();
}

int32_t Door::IdleSeconds() {
  State& s = *s_;
  const int32_t now = KitSeconds(s.clock->Ticks());
  if (now >= s.input.idleStart) return now - s.input.idleStart;
  // Far back: the tick counter began again at midnight; a little: the clock was
  // set back, and no time has passed.
  const int32_t back = s.input.idleStart - now;
  return back > KitSeconds(kTicksPerDay / 2) ? now + KitSeconds(kTicksPerDay) - s.input.idleStart
                                             : 0;
}

void Door::IdleTimedOut() {
  State& s = *s_;
  PrintLine(s.msgs[Msg::kIdleHangUp]);
  WaitTicks(54, false);
  HangUp();
  ExitDoor();
}

void Door::IdleWait() {
  State& s = *s_;
  ResetIdleTimer();
  bool warned = false;
  for (;;) {
    if (KeyWaiting()) return;
    int32_t ticks = 0;
    {
      // KeyWaiting has just asked the console; once per turn of the loop is enough.
      struct Quiet {
        bool& flag;
        ~Quiet() { flag = false; }
      } quiet{s.input.consoleJustPolled = true};
      ServeSysopKeys();
      ticks = s.clock->Ticks();
      UpdateStatus(0);
    }
    int32_t idle = KitSeconds(ticks) - s.input.idleStart;
    // Negative: the tick counter passed midnight since the wait began, or, when
    // it fell by less than half a day, the local clock was set back: the wait
    // then counts from now.
    if (idle < -KitSeconds(kTicksPerDay / 2)) {
      idle = KitSeconds(ticks + kTicksPerDay) - s.input.idleStart;
    } else if (idle < 0) {
      s.input.idleStart = KitSeconds(ticks);
      idle = 0;
    }
    if (idle > s.input.idleTimeout - 30 && !warned) {
      Beep();
      PrintLine(s.msgs[Msg::kIdleWarning]);
      warned = true;
    }
    if (idle > s.input.idleTimeout) IdleTimedOut();
    // Asleep until a key or the next idle second that matters: the warning's, then
    // the time-out's (a kit second is 18 ticks).
    const int64_t nextSecond =
        int64_t{s.input.idleStart} + (warned ? s.input.idleTimeout : s.input.idleTimeout - 30) + 1;
    const int64_t ticksNow =
        idle >= 0 && KitSeconds(ticks) < s.input.idleStart ? ticks + kTicksPerDay : ticks;
    const int64_t waitTicks = std::max<int64_t>(0, nextSecond * 18 - ticksNow);
    WaitForActivity(
        std::max<int64_t>(1, (waitTicks * 86'400'000 + kTicksPerDay - 1) / kTicksPerDay));
  }
}

std::string Door::WaitKey() {
  UpdateStatus(0);
  for (;;) {
    IdleWait();
    std::string key = GetKey();
    if (!key.empty()) return key;
  }
}

void Door::InputLine(std::string_view prompt, std::string& result, Colour fg, Colour bg,
                     int maxlen) {
  State& s = *s_;
  const Colour oldFg = Foreground(s.screen.Attr());
  const Colour oldBg = Background(s.screen.Attr());
  PrintText(prompt);
  result.clear();
  const bool upper = maxlen < 0;
  if (upper) maxlen = -maxlen;
  SetColor(fg, bg);
  PrintText(std::string(static_cast<size_t>(maxlen), ' ') + "\x1b[" + NumText(maxlen) + "D");
  for (;;) {
    std::string key = WaitKey();
    char c = key[0];
    if (upper) c = Upper(c);
    const auto u = static_cast<unsigned char>(c);
    if (u == 0) continue;  // a local extended key
    if (u == '\r') {
      if (std::exchange(s.output.redrawAtEnter, false) && s.output.redrawDepth > 0)
        StartRedrawing();
      SetColor(oldFg, oldBg);
      PrintNewLines(1);
      return;
    }
    if (u == 27) {
      EraseChars(static_cast<int>(result.size()));
      result.clear();
    } else if (u == 8 || u == 127) {
      if (!result.empty()) {
        result.pop_back();
        EraseChars(1);
      }
    } else if (Printable(u) && static_cast<int>(result.size()) < maxlen) {
      PrintText(std::string(1, c));
      result += c;
    }
  }
}

void Door::FlushInput() {
  State& s = *s_;
  if (!s.local && s.port) s.port->Flush();
  s.input.peeked.reset();
  PollConsole();
  s.input.localKeys.clear();
}

void Door::ResetIdleTimer() { s_->input.idleStart = KitSeconds(s_->clock->Ticks()); }

}  // namespace doorkit
