// The kit's waits: each sleeps in one poll until a key, the line, a hang-up, a
// watched file or its next deadline, and serves the call's supervision meanwhile.
#include <algorithm>
#include <array>
#include <climits>
#include <span>
#include <string>

#include "doorkit/door.h"
#include "doorkit/door_state.h"

namespace doorkit {

namespace {
constexpr int64_t kMillisPerDay = 86'400'000;

int64_t MillisNow(Clock& clock) { return clock.Now().millisOfDay; }

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Milliseconds from `nowMillis` (of the day) until the tick counter, counted on
// past midnight, reaches `ticks`.
int64_t MillisUntilTick(int64_t ticks, int64_t nowMillis) {
  const int64_t at = -FloorDiv(-ticks * kMillisPerDay, kTicksPerDay);
  return std::max<int64_t>(0, at - nowMillis);
}
}  // namespace

void Door::ReleaseTimeSlice() {
  State& s = *s_;
  FinishRedraw();
  PaintNow();
  std::array<int, 2> fds{};
  size_t n = 0;
  if (!s.local && s.port && s.port->WaitFd() >= 0) fds[n++] = s.port->WaitFd();
  if (s.ConsoleWaitFd() >= 0) fds[n++] = s.ConsoleWaitFd();
  Sleep(std::span<const int>(fds.data(), n), kSliceMillis);
}

void Door::Sleep(std::span<const int> fds, int millis) {
  State& s = *s_;
  Port* line = !s.local && s.port ? s.port.get() : nullptr;
  if (line == nullptr || line->Pending() == 0) {
    s.clock->Wait(fds, millis);
    return;
  }
  LineStalled(line->Drain());
  s.clock->WaitWritable(fds, line->DrainFd(), millis);
  LineStalled(line->Drain());
}

bool Door::LineStalled(bool took) {
  State& s = *s_;
  if (s.local || !s.port || s.port->Pending() == 0) {
    s.output.lineStalledSince = -1;
    return false;
  }
  const int64_t now = MillisNow(*s.clock);
  if (took || s.output.lineStalledSince < 0) {
    s.output.lineStalledSince = now;
    return false;
  }
  return (now - s.output.lineStalledSince + kMillisPerDay) % kMillisPerDay >= kStalledLineMillis;
}

int64_t Door::MillisUntilLineStalled() {
  State& s = *s_;
  if (s.output.lineStalledSince < 0) return kMaxWaitMillis;
  const int64_t since =
      (MillisNow(*s.clock) - s.output.lineStalledSince + kMillisPerDay) % kMillisPerDay;
  return std::max<int64_t>(1, kStalledLineMillis - since);
}

void Door::DrainOutput() {
  State& s = *s_;
  if (s.output.draining || s.output.queueOnly || s.local || !s.port) return;
  struct Draining {
    bool& flag;
    ~Draining() { flag = false; }
  } draining{s.output.draining = true};
  while (s.port->Pending() > kOutputBufferBytes) {
    const int hangupFd = HangupWaitFd();  // before the checks, as WaitForActivity's
    const bool stalled = LineStalled(s.port->Drain());
    if (s.port->Pending() <= kOutputBufferBytes) break;
    // A call that is ending waits no longer: closing the port gives the line its
    // last moment.
    if (s.ending) return;
    ServeSysopKeys();
    UpdateStatus(0);
    if (CarrierLost() || stalled) CarrierLostExit();
    if (IdleSeconds() > s.input.idleTimeout) IdleTimedOut();
    const int64_t idleDue = (int64_t{s.input.idleTimeout} - IdleSeconds() + 1) * 1000;
    int64_t wait = std::min({kMaxWaitMillis, SupervisionDueMillis(), MillisUntilLineStalled(),
                             std::max<int64_t>(1, idleDue)});
    PaintNow();
    std::array<int, 2> fds{};
    size_t n = 0;
    if (s.ConsoleWaitFd() >= 0) fds[n++] = s.ConsoleWaitFd();
    if (hangupFd >= 0) fds[n++] = hangupFd;
    s.clock->WaitWritable(std::span<const int>(fds.data(), n), s.port->DrainFd(),
                          static_cast<int>(std::max<int64_t>(wait, 1)));
  }
}

void Door::WaitForActivity(int64_t maxMillis) {
  State& s = *s_;
  int64_t left = maxMillis < 0 ? INT64_MAX : maxMillis;
  const int shells = s.sysop.shellRuns;
  for (;;) {
    // Taken before the checks: a signal that comes after them, while the screen is
    // painted say, still wakes the sleep below.
    const int hangupFd = HangupWaitFd();
    ServeSysopKeys();
    UpdateStatus(0);
    // The carrier test reads the line too: the look for a byte comes after it, so
    // that nothing read into the port's buffer is left there while we sleep.
    if (s.sysop.shellRuns != shells || CarrierLost() || !s.input.localKeys.empty() ||
        PortByteWaiting())
      return;
    if (!s.input.altKeys.empty()) continue;  // came with the status update: served first
    // Output still on its way: a line that takes none of it has lost its caller.
    if (!s.local && s.port && LineStalled(s.port->Drain()) && !s.ending) CarrierLostExit();
    if (left <= 0) return;
    int64_t wait =
        std::min({left, kMaxWaitMillis, SupervisionDueMillis(), MillisUntilLineStalled()});
    if (s.console && !s.consoleSuspended) {
      const int held = s.console->HeldKeyMillis();
      if (held >= 0) wait = std::min<int64_t>(wait, held);
    }
    // A step due this very moment is served by the next turn's UpdateStatus.
    wait = std::max<int64_t>(wait, 1);
    // What a redraw drew so far goes to the caller before we sleep.
    FinishRedraw();
    PaintNow();
    std::array<int, 4> fds{};
    size_t n = 0;
    auto add = [&](int fd) {
      if (fd >= 0) fds[n++] = fd;
    };
    if (!s.local && s.port) add(s.port->WaitFd());
    add(s.ConsoleWaitFd());
    add(hangupFd);
    if (s.watch) add(s.watch->WaitFd());
    const int64_t before = MillisNow(*s.clock);
    Sleep(std::span<const int>(fds.data(), n), static_cast<int>(wait));
    const int64_t slept = (MillisNow(*s.clock) - before + kMillisPerDay) % kMillisPerDay;
    // A clock set back counts as no time: the next turn computes afresh anyway.
    left -= std::max<int64_t>(1, std::min(slept, wait));
    if (s.watch && s.watch->Collect()) return;
    if (HangupSignalled()) {
      ServeSysopKeys();
      return;
    }
    // Otherwise a key, the line, a resize, news of other files, or the time: the
    // next turn tells them apart.
  }
}

void Door::WatchFile(const std::string& path) {
  State& s = *s_;
  if (!s.watchMade) {
    s.watchMade = true;
    if (s.platform.makeFileWatch) s.watch = s.platform.makeFileWatch();
  }
  if (s.watch) s.watch->Add(path);
}

bool Door::FileChanged(const std::string& path) {
  State& s = *s_;
  return s.watch && s.watch->TakeChange(path);
}

bool Door::TakeShellReturn() {
  State& s = *s_;
  const bool returned = s.sysop.shellReturned;
  s.sysop.shellReturned = false;
  return returned;
}

int64_t Door::MillisUntilSecondsLeftBelow(int32_t seconds) {
  State& s = *s_;
  // Seconds left = (limit - elapsed) x 10 / 182, rounded: below `seconds` once
  // fewer than (182 x seconds - 91) / 10 ticks remain.
  const int64_t remaining = s.time.call.TicksLeft(s.clock->Ticks());
  const int64_t most = -FloorDiv(-(int64_t{182} * seconds - 91), 10) - 1;
  const int64_t ticks = remaining - most;
  if (ticks <= 0) return 0;
  return MillisUntilTick(int64_t{s.clock->Ticks()} + ticks, MillisNow(*s.clock));
}

int64_t Door::SupervisionDueMillis() {
  State& s = *s_;
  if (!s.initialised || s.ending) return kMaxWaitMillis;
  int64_t due = MillisUntilSecondsLeftBelow(-1);
  if (s.opts[Opt::kWarningSeconds] > 0 && !s.time.twoMinuteWarned) {
    due = std::min(due, MillisUntilSecondsLeftBelow(s.opts[Opt::kWarningSeconds]));
  }
  const int32_t left = SecondsLeft();
  if (s.StatusLineShown() && s.opts[Opt::kClockRunning] == 1 && left >= 60) {
    due = std::min(due, MillisUntilSecondsLeftBelow(left / 60 * 60));
  }
  return due;
}

void Door::DelayTicks(int n) { WaitTicks(n, true); }

void Door::WaitTicks(int n, bool stopOnCarrier) {
  State& s = *s_;
  const int64_t wanted = n < 0 ? -int64_t{n} : n;
  constexpr int kMaxStepMillis = 50;
  int64_t seen = 0;
  int32_t last = s.clock->Ticks();
  FinishRedraw();
  PaintNow();
  while (seen < wanted) {
    const int hangupFd = HangupWaitFd();  // before the checks, as WaitForActivity's
    PollConsole();
    if (stopOnCarrier && CarrierLost()) return;
    // Sleep to the moment the remaining ticks should have passed, in short steps,
    // waking early for a local key (F1/F2 end the call even here).
    int64_t target = ((last + (wanted - seen)) * kMillisPerDay + kTicksPerDay - 1) / kTicksPerDay;
    int64_t step = std::clamp<int64_t>(target - MillisNow(*s.clock), 1, kMaxStepMillis);
    std::array<int, 2> fds{};
    size_t count = 0;
    if (s.ConsoleWaitFd() >= 0) fds[count++] = s.ConsoleWaitFd();
    if (stopOnCarrier && hangupFd >= 0) fds[count++] = hangupFd;
    Sleep(std::span<const int>(fds.data(), count), static_cast<int>(step));
    int32_t ticks = s.clock->Ticks();
    // The counter wraps at midnight; ticks across it still count.
    seen += (int64_t{ticks} - last + kTicksPerDay) % kTicksPerDay;
    last = ticks;
  }
}

}  // namespace doorkit
