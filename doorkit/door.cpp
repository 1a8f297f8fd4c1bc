// The kit's start-up, tables, painting of the local console and its shutdown.
#include "doorkit/door.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <span>

#include "doorkit/door_state.h"

namespace doorkit {

namespace {
constexpr int64_t kMillisPerDay = 86'400'000;

int64_t MillisNow(Clock& clock) {
  LocalTime t = clock.Now();
  return t.millisOfDay;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Milliseconds from `nowMillis` (of the day) until the tick counter, counted on
// past midnight, reaches `ticks`.
int64_t MillisUntilTick(int64_t ticks, int64_t nowMillis) {
  const int64_t at = -FloorDiv(-ticks * kMillisPerDay, kTicksPerDay);
  return std::max<int64_t>(0, at - nowMillis);
}
}  // namespace

Door::Door(Platform platform) : s_(std::make_unique<State>(std::move(platform))) {}

Door::~Door() {
  try {
    Shutdown();
  } catch (...) {
    // A destructor never lets a failure out; the program is ending anyway.
  }
}

void Door::InitDoor(const KitMessages& messages, const KitOptions& options, int& portMode,
                    int handshake, int /*irq*/) {
  State& s = *s_;
  s.screen.ClearAll();
  s.msgs = messages;
  s.opts = options;

  s.screenRows = std::max<int>(1, s.opts[Opt::kScreenRows]);
  if (s.screenRows > 24) {
    s.screenRows = 25;
    s.opts[Opt::kStatusLine] = 0;
  }

  s.screen.Reset(s.screenRows);
  s.idleTimeout = s.opts[Opt::kIdleSeconds];
  s.portNumber = LeadingInt(s.msgs[Msg::kPortText]);
  s.graphics = LeadingInt(s.msgs[Msg::kGraphicsText]);
  s.screen.SetAvatarLocal(s.opts[Opt::kAvatarLocal] != 0);

  s.local = s.portNumber == 0;
  if (s.local) portMode = -1;
  // Linux has no FOSSIL driver: a caller's line is always driven directly.
  if (!s.local && portMode == 0) portMode = 1;

  s.port = s.platform.makePort ? s.platform.makePort(s.portNumber, s.callerLine) : nullptr;
  if (!s.local && s.port) {
    if (s.handedOver && !s.handedOver->terminal.empty()) {
      s.port->AdoptHandedOverTerminal(s.handedOver->terminal);
    }
    s.port->Open(handshake);
    s.portOpened = true;
    s.portState = 0;
  } else {
    s.portState = -1;
  }
  const bool callerOnStdio = !s.local && s.port && s.port->UsesStdio();
  if (s.platform.makeConsole) s.console = s.platform.makeConsole(callerOnStdio);
  s.consoleSuspended = false;
  s.initialised = true;

  // The clock.
  s.clockStart = s.clock->Ticks();
  s.lastTicks = s.clockStart;
  s.dayOffset = 0;
  int64_t limit = int64_t{LeadingInt(s.msgs[Msg::kMinutesText])} * 1092 - 18;
  s.timeLimit = static_cast<int32_t>(std::clamp<int64_t>(limit, INT32_MIN / 2, INT32_MAX / 2));
  s.twoMinuteWarned = false;
  ResetIdleTimer();

  UpdateStatus(1);
  ServeSysopKeys();
  ClearScreen();
}

namespace {

template <class Table, class Entry>
bool InTable(Entry e) {
  return static_cast<int>(e) >= 1 && static_cast<int>(e) <= Table::kLast;
}

}  // namespace

void Door::SetOption(Opt index, int16_t value) {
  if (InTable<KitOptions>(index)) s_->opts[index] = value;
}

void Door::SetMessage(Msg index, std::string text) {
  if (InTable<KitMessages>(index)) s_->msgs[index] = std::move(text);
}

int16_t Door::Option(Opt index) const { return InTable<KitOptions>(index) ? s_->opts[index] : 0; }

const std::string& Door::Message(Msg index) const {
  static const std::string kNone;
  return InTable<KitMessages>(index) ? s_->msgs[index] : kNone;
}

void Door::SetCallerLine(const CallerLine& line) {
  s_->callerLine = line;
  // The caller's terminal was asked once, by the program before this one.
  if (s_->handedOver && s_->handedOver->utf8) {
    s_->callerLine.charset = *s_->handedOver->utf8 ? Charset::kUtf8 : Charset::kCp437;
  }
}

void Door::TakeHandOver(const CallHandOver& h) {
  s_->handedOver = h;
  s_->callNode = h.nodeId;
}

const std::optional<CallHandOver>& Door::HandedOver() const { return s_->handedOver; }

void Door::SetCallNode(std::string nodeId) { s_->callNode = std::move(nodeId); }

void Door::SetCallPresence(int fd) { s_->callPresenceFd = fd; }

CallHandOver Door::HandOverForExec() const {
  const State& s = *s_;
  CallHandOver h;
  h.pid = static_cast<int64_t>(getpid());
  h.nodeId = s.callNode;
  h.presenceFd = s.callPresenceFd;
  if (!s.local && s.port && s.portOpened) {
    h.utf8 = s.port->CallerUtf8();
    // A line without a character-set filter is code page 437.
    if (!h.utf8) h.utf8 = false;
    h.terminal = s.port->TerminalForHandOver();
  }
  return h;
}
void Door::SetShellAllowed(bool allowed) { s_->shellAllowed = allowed; }

int Door::GraphicsMode() const { return s_->graphics; }
bool Door::Local() const { return s_->local; }

void Door::ShowStartupError(std::string_view line, std::string_view forSysop) {
  State& s = *s_;
  if (forSysop.empty()) forSysop = line;
  if (!s.initialised) {
    // The line is not known yet: on a BBS standard output is the caller's, so no
    // console is set up there, and he reads the error once, as plain text.
    if (s.platform.startupText) s.platform.startupText(line, forSysop);
    s.screen.ClearAll();
    s.screen.Feed(kNewLine);
    s.screen.Feed(line);
    s.screen.Feed(kNewLine);
    return;
  }
  s.screen.ClearAll();
  s.screen.Feed(kNewLine);
  s.screen.Feed(line);
  s.screen.Feed(kNewLine);
  MarkDirty();
  PaintNow();
  // The console is given back when the program ends; the sysop then still reads
  // the reason on the terminal.
  s.startupError.assign(forSysop);
}

void Door::AtCallEnd(std::function<void()> action) {
  s_->callEndActions.push_back(std::move(action));
}

void Door::EndCall() {
  std::vector<std::function<void()>> actions = std::move(s_->callEndActions);
  s_->callEndActions.clear();
  for (const auto& action : actions) {
    try {
      action();
    } catch (...) {
      // The call is over either way; the next start sees what is left.
    }
  }
}

LocalScreen& Door::Screen() { return s_->screen; }

CellBuffer Door::SysopView() const {
  const State& s = *s_;
  CellBuffer view = s.screen.Cells();
  for (int row = 1; row <= kScreenRowsMax; ++row) {
    if (!s.statusRows[row]) continue;
    std::copy(&s.statusCells.At(row, 1), &s.statusCells.At(row, kScreenCols) + 1, &view.At(row, 1));
  }
  return view;
}
Clock& Door::TheClock() { return *s_->clock; }

void Door::Shutdown() {
  State& s = *s_;
  if (s.shutDown) return;
  s.shutDown = true;
  if (s.console) {
    if (!s.consoleSuspended) {
      PaintNow();
      s.console->Suspend();
      s.consoleSuspended = true;
    }
  }
  if (s.portOpened && s.port) {
    s.port->Close();
    s.portOpened = false;
  }
  if (!s.startupError.empty()) {
    std::string text = Cp437ToUtf8(s.startupError) + "\n";
    ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
  }
}

void Door::PrepareForExec() {
  State& s = *s_;
  // What the caller has not received yet would be lost with this program.
  FinishRedraw();
  for (int waited = 0; !s.local && s.port && s.port->Pending() > 0 && waited < kExecDrainMillis;
       waited += 50) {
    if (s.port->Drain()) continue;
    s.clock->WaitWritable({}, s.port->DrainFd(), 50);
  }
  if (s.console && !s.consoleSuspended) {
    PaintNow();
    s.console->Suspend();
    s.consoleSuspended = true;
  }
  if (s.portOpened && s.port && !s.portReleased) {
    s.port->ReleaseForExec();
    s.portReleased = true;
  }
}

void Door::ResumeAfterFailedExec() {
  State& s = *s_;
  if (s.portReleased && !s.shutDown) {
    s.port->TakeBackAfterExec();
    s.portReleased = false;
  }
  if (s.console && s.consoleSuspended && !s.shutDown) {
    s.console->Resume();
    s.consoleSuspended = false;
    s.dirty = true;
  }
}

void Door::MarkDirty() { s_->dirty = true; }

void Door::PaintNow() {
  State& s = *s_;
  if (!s.console || s.shutDown) return;
  if (s.consoleSuspended) {
    if (s.inShell) return;
    ResumeAfterFailedExec();
  }
  if (!s.dirty) return;
  s.console->Paint(SysopView());
  s.dirty = false;
  s.lastPaintMillis = MillisNow(*s.clock);
}

void Door::MaybePaint() {
  State& s = *s_;
  if (!s.dirty) return;
  int64_t now = MillisNow(*s.clock);
  int64_t since = now - s.lastPaintMillis;
  if (since >= kPaintMillis || since < 0) PaintNow();
}

// --- serial services ---------------------------------------------------------

void Door::ReleaseTimeSlice() {
  State& s = *s_;
  FinishRedraw();
  PaintNow();
  std::array<int, 2> fds{};
  size_t n = 0;
  if (!s.local && s.port && s.port->WaitFd() >= 0) fds[n++] = s.port->WaitFd();
  if (s.console && !s.consoleSuspended && s.console->WaitFd() >= 0) fds[n++] = s.console->WaitFd();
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
    s.lineStalledSince = -1;
    return false;
  }
  const int64_t now = MillisNow(*s.clock);
  if (took || s.lineStalledSince < 0) {
    s.lineStalledSince = now;
    return false;
  }
  return (now - s.lineStalledSince + kMillisPerDay) % kMillisPerDay >= kStalledLineMillis;
}

int64_t Door::MillisUntilLineStalled() {
  State& s = *s_;
  if (s.lineStalledSince < 0) return kMaxWaitMillis;
  const int64_t since = (MillisNow(*s.clock) - s.lineStalledSince + kMillisPerDay) % kMillisPerDay;
  return std::max<int64_t>(1, kStalledLineMillis - since);
}

void Door::DrainOutput() {
  State& s = *s_;
  if (s.draining || s.queueOnly || s.local || !s.port) return;
  struct Draining {
    bool& flag;
    ~Draining() { flag = false; }
  } draining{s.draining = true};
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
    if (IdleSeconds() > s.idleTimeout) IdleTimedOut();
    const int64_t idleDue = (int64_t{s.idleTimeout} - IdleSeconds() + 1) * 1000;
    int64_t wait = std::min({kMaxWaitMillis, SupervisionDueMillis(), MillisUntilLineStalled(),
                             std::max<int64_t>(1, idleDue)});
    PaintNow();
    std::array<int, 2> fds{};
    size_t n = 0;
    if (s.console && !s.consoleSuspended && s.console->WaitFd() >= 0)
      fds[n++] = s.console->WaitFd();
    if (hangupFd >= 0) fds[n++] = hangupFd;
    s.clock->WaitWritable(std::span<const int>(fds.data(), n), s.port->DrainFd(),
                          static_cast<int>(std::max<int64_t>(wait, 1)));
  }
}

void Door::WaitForActivity(int64_t maxMillis) {
  State& s = *s_;
  int64_t left = maxMillis < 0 ? INT64_MAX : maxMillis;
  const int shells = s.shellRuns;
  for (;;) {
    // Taken before the checks: a signal that comes after them, while the screen is
    // painted say, still wakes the sleep below.
    const int hangupFd = HangupWaitFd();
    ServeSysopKeys();
    UpdateStatus(0);
    // The carrier test reads the line too: the look for a byte comes after it, so
    // that nothing read into the port's buffer is left there while we sleep.
    if (s.shellRuns != shells || CarrierLost() || !s.localKeys.empty() || PortByteWaiting()) return;
    if (!s.altKeys.empty()) continue;  // came with the status update: served first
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
    if (s.console && !s.consoleSuspended) add(s.console->WaitFd());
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
  const bool returned = s.shellReturned;
  s.shellReturned = false;
  return returned;
}

int64_t Door::MillisUntilSecondsLeftBelow(int32_t seconds) {
  State& s = *s_;
  // Seconds left = (limit - elapsed) x 10 / 182, rounded: below `seconds` once
  // fewer than (182 x seconds - 91) / 10 ticks remain.
  const int64_t remaining = int64_t{s.timeLimit} - Elapsed();
  const int64_t most = -FloorDiv(-(int64_t{182} * seconds - 91), 10) - 1;
  const int64_t ticks = remaining - most;
  if (ticks <= 0) return 0;
  return MillisUntilTick(int64_t{s.clock->Ticks()} + ticks, MillisNow(*s.clock));
}

int64_t Door::SupervisionDueMillis() {
  State& s = *s_;
  if (!s.initialised || s.ending) return kMaxWaitMillis;
  int64_t due = MillisUntilSecondsLeftBelow(-1);
  if (s.opts[Opt::kWarningSeconds] > 0 && !s.twoMinuteWarned) {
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
    if (s.console && !s.consoleSuspended && s.console->WaitFd() >= 0)
      fds[count++] = s.console->WaitFd();
    if (stopOnCarrier && hangupFd >= 0) fds[count++] = hangupFd;
    Sleep(std::span<const int>(fds.data(), count), static_cast<int>(step));
    int32_t ticks = s.clock->Ticks();
    // The counter wraps at midnight; ticks across it still count.
    seen += (int64_t{ticks} - last + kTicksPerDay) % kTicksPerDay;
    last = ticks;
  }
}

int Door::MultitaskerKind() const { return 0; }

std::string Door::MultitaskerName(int kind) {
  switch (kind) {
    case 1:
      return " (WIN)";
    case 2:
      return "  (DV)";
    case 3:
      return "(DDOS)";
    case 4:
      return " (PCM)";
    case 5:
      return "(OS/2)";
    default:
      return " (DOS)";
  }
}

}  // namespace doorkit
