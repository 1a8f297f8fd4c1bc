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
  s.input.idleTimeout = s.opts[Opt::kIdleSeconds];
  s.line.portNumber = LeadingInt(s.msgs[Msg::kPortText]);
  s.graphics = LeadingInt(s.msgs[Msg::kGraphicsText]);
  s.screen.SetAvatarLocal(s.opts[Opt::kAvatarLocal] != 0);

  s.local = s.line.portNumber == 0;
  if (s.local) portMode = -1;
  // Linux has no FOSSIL driver: a caller's line is always driven directly.
  if (!s.local && portMode == 0) portMode = 1;

  s.port =
      s.platform.makePort ? s.platform.makePort(s.line.portNumber, s.line.callerLine) : nullptr;
  if (!s.local && s.port) {
    if (s.call.handedOver && !s.call.handedOver->terminal.empty()) {
      s.port->AdoptHandedOverTerminal(s.call.handedOver->terminal);
    }
    s.port->Open(handshake);
    s.line.portOpened = true;
    s.line.portState = 0;
  } else {
    s.line.portState = -1;
  }
  const bool callerOnStdio = !s.local && s.port && s.port->UsesStdio();
  if (s.platform.makeConsole) s.console = s.platform.makeConsole(callerOnStdio);
  s.consoleSuspended = false;
  s.initialised = true;

  // The clock.
  int64_t limit = int64_t{LeadingInt(s.msgs[Msg::kMinutesText])} * 1092 - 18;
  s.time.call =
      CallTime(s.clock->Ticks(),
               static_cast<int32_t>(std::clamp<int64_t>(limit, INT32_MIN / 2, INT32_MAX / 2)));
  s.time.twoMinuteWarned = false;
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
  s_->line.callerLine = line;
  // The caller's terminal was asked once, by the program before this one.
  if (s_->call.handedOver && s_->call.handedOver->utf8) {
    s_->line.callerLine.charset = *s_->call.handedOver->utf8 ? Charset::kUtf8 : Charset::kCp437;
  }
}

void Door::TakeHandOver(const CallHandOver& h) {
  s_->call.handedOver = h;
  s_->call.node = h.nodeId;
}

const std::optional<CallHandOver>& Door::HandedOver() const { return s_->call.handedOver; }

void Door::SetCallNode(std::string nodeId) { s_->call.node = std::move(nodeId); }

void Door::SetCallPresence(int fd) { s_->call.presenceFd = fd; }

CallHandOver Door::HandOverForExec() const {
  const State& s = *s_;
  CallHandOver h;
  h.pid = static_cast<int64_t>(getpid());
  h.nodeId = s.call.node;
  h.presenceFd = s.call.presenceFd;
  if (!s.local && s.port && s.line.portOpened) {
    h.utf8 = s.port->CallerUtf8();
    // A line without a character-set filter is code page 437.
    if (!h.utf8) h.utf8 = false;
    h.terminal = s.port->TerminalForHandOver();
  }
  return h;
}
void Door::SetShellAllowed(bool allowed) { s_->sysop.shellAllowed = allowed; }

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
  s_->call.endActions.push_back(std::move(action));
}

void Door::EndCall() {
  std::vector<std::function<void()>> actions = std::move(s_->call.endActions);
  s_->call.endActions.clear();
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
    if (!s.status.rows[row]) continue;
    std::copy(&s.status.cells.At(row, 1), &s.status.cells.At(row, kScreenCols) + 1,
              &view.At(row, 1));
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
  if (s.line.portOpened && s.port) {
    s.port->Close();
    s.line.portOpened = false;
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
  if (s.line.portOpened && s.port && !s.line.portReleased) {
    s.port->ReleaseForExec();
    s.line.portReleased = true;
  }
}

void Door::ResumeAfterFailedExec() {
  State& s = *s_;
  if (s.line.portReleased && !s.shutDown) {
    s.port->TakeBackAfterExec();
    s.line.portReleased = false;
  }
  if (s.console && s.consoleSuspended && !s.shutDown) {
    s.console->Resume();
    s.consoleSuspended = false;
    s.paint.dirty = true;
  }
}

void Door::MarkDirty() { s_->paint.dirty = true; }

void Door::PaintNow() {
  State& s = *s_;
  if (!s.console || s.shutDown) return;
  if (s.consoleSuspended) {
    if (s.sysop.inShell) return;
    ResumeAfterFailedExec();
  }
  if (!s.paint.dirty) return;
  s.console->Paint(SysopView());
  s.paint.dirty = false;
  s.paint.lastMillis = MillisNow(*s.clock);
}

void Door::MaybePaint() {
  State& s = *s_;
  if (!s.paint.dirty) return;
  int64_t now = MillisNow(*s.clock);
  int64_t since = now - s.paint.lastMillis;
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
