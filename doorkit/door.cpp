// The kit's start-up, tables, painting of the local console and its shutdown;
// its waits are in door_wait.cpp.
#include "doorkit/door.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "doorkit/door_state.h"

namespace doorkit {

namespace {
int64_t MillisNow(Clock& clock) { return clock.Now().millisOfDay; }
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
  int64_t limit = int64_t{LeadingInt(s.msgs[Msg::kMinutesText])} * 1092 - 18;
  s.callTime =
      CallTime(s.clock->Ticks(),
               static_cast<int32_t>(std::clamp<int64_t>(limit, INT32_MIN / 2, INT32_MAX / 2)));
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
