// Call supervision: the status line, time left, carrier, the sysop's keys and the
// end of the call.
#include <algorithm>
#include <string>

#include "doorkit/base/text_pieces.h"
#include "doorkit/door.h"
#include "doorkit/door_state.h"

namespace doorkit {

namespace {
constexpr int32_t kTicksPerMinute = 1092;
constexpr int32_t kSysopMinute = 1080;
}  // namespace

int32_t Door::Elapsed() { return s_->time.call.Elapsed(s_->clock->Ticks()); }

int32_t Door::SecondsLeft() { return s_->time.call.SecondsLeft(s_->clock->Ticks()); }

void Door::WriteStatus(int row, int col, std::string_view text) {
  State& s = *s_;
  if (row < 1 || row > kScreenRowsMax || col < 1 || col > kScreenCols) return;
  const size_t room = static_cast<size_t>(kScreenCols - col + 1);
  text = text.substr(0, std::min(room, text.size()));
  for (size_t i = 0; i < text.size(); ++i) {
    s.status.cells.At(row, col + static_cast<int>(i)) =
        Cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(s.opts[Opt::kStatusColour])};
  }
  s.status.rows[row] = true;
  MarkDirty();
}

void Door::DrawStatusLine() {
  State& s = *s_;
  if (!s.StatusLineShown()) return;
  const std::string blanks(kScreenCols, ' ');
  if (s.screenRows < 24) {
    WriteStatus(s.screenRows + 1, 1, blanks);
    WriteStatus(s.screenRows + 1, 1, s.msgs[Msg::kStatusText]);
  }
  const int row = std::min(s.screenRows + 2, kScreenRowsMax);
  WriteStatus(row, 1, blanks);
  WriteStatus(row, 2, s.msgs[Msg::kUserName]);
  WriteStatus(row, s.opts[Opt::kSpeedColumn],
              s.local ? s.msgs[Msg::kLocalMode] : s.msgs[Msg::kBaudText]);
  s.status.clockField.clear();
}

void Door::UpdateStatus(int mode) {
  State& s = *s_;
  PollConsole();
  if (mode == 1) DrawStatusLine();
  if (!s.initialised) return;
  const int32_t left = SecondsLeft();
  if (s.StatusLineShown()) {
    std::string field = s.opts[Opt::kClockRunning] == 1
                            ? SignedNumText(left / 60 + 1) + s.msgs[Msg::kMinutesSuffix]
                            : s.msgs[Msg::kPausedField];
    if (field != s.status.clockField) {
      WriteStatus(std::min(s.screenRows + 2, kScreenRowsMax), 72, field);
      s.status.clockField = field;
    }
  }
  MaybePaint();
  if (s.ending) return;
  if (left < -1) TimeLimitReached();
  if (left < s.opts[Opt::kWarningSeconds] && s.opts[Opt::kWarningSeconds] > 0 &&
      !s.time.twoMinuteWarned) {
    s.time.twoMinuteWarned = true;
    Beep();
    ShowBoth(std::string(kNewLine) + s.msgs[Msg::kTimeWarning] + std::string(kNewLine));
  }
}

void Door::TimeLimitReached() {
  State& s = *s_;
  s.ending = true;
  if (s.StatusLineShown()) WriteStatus(s.screenRows + 1, 70, s.msgs[Msg::kExceededField]);
  Beep();
  ShowBoth(s.msgs[Msg::kTimeExceeded]);
  HangUp();
  ExitDoor();
}

int32_t Door::TimeLeft() {
  UpdateStatus(0);
  return LeadingInt(s_->msgs[Msg::kMinutesText]) - Elapsed() / kTicksPerMinute;
}

void Door::StatusMessage(std::string_view text) {
  State& s = *s_;
  if (!s.StatusLineShown()) return;
  const int row = std::min(s.screenRows + 2, kScreenRowsMax);
  WriteStatus(row, 1, std::string(kScreenCols, ' '));
  const int col = std::max(1, (kScreenCols - static_cast<int>(text.size())) / 2);
  WriteStatus(row, col, text);
  s.status.clockField.clear();
  PaintNow();
}

void Door::HangUp() {
  State& s = *s_;
  StatusMessage(s.msgs[Msg::kHangingUp]);
  if (s.local || !s.port) return;
  s.port->SetDtr(false);
  WaitTicks(s.opts[Opt::kHangUpTicks], false);
  s.port->SetDtr(true);
}

bool Door::CarrierLost() {
  State& s = *s_;
  if (s.local || !s.port) return false;
  return s.port->CarrierLost() || HangupSignalled();
}

void Door::CarrierLostExit() {
  State& s = *s_;
  s.ending = true;
  StatusMessage(s.msgs[Msg::kNoCarrier]);
  WaitTicks(s.opts[Opt::kNoCarrierTicks], false);
  ExitDoor();
}

void Door::ExitIfHungUp() {
  State& s = *s_;
  if (s.ending) return;
  if (CarrierLost()) CarrierLostExit();
  if (s.local && HangupSignalled()) ExitDoor();
}

void Door::ExitDoor(int code) {
  State& s = *s_;
  s.ending = true;
  if (s.graphics != 0) ShowBoth(kAnsiReset);
  if (s.local) {
    s.screen.SetCursor(1, 1);
    s.screen.ClearAll();
    s.status.rows.fill(false);
    MarkDirty();
  } else {
    StatusMessage(s.msgs[Msg::kReturningToBbs]);
  }
  PaintNow();
  throw DoorExit{code};
}

void Door::ServeSysopKeys() {
  State& s = *s_;
  const bool lost = s.opts[Opt::kWatchCarrier] == 1 && CarrierLost();
  PollConsole();
  while (!s.input.altKeys.empty()) {
    LocalKey key = s.input.altKeys.front();
    s.input.altKeys.pop_front();
    if (!s.sysop.inShell) ServeAltKey(key);
  }
  if (s.sysop.chatWanted && s.output.redrawDepth == 0 && !s.sysop.inShell && !s.ending) SysopChat();
  if (lost && !s.ending) CarrierLostExit();
  // No carrier to lose in local mode, but a hang-up or termination signal (the
  // sysop's terminal closed, the system going down) still ends the run.
  if (s.local && !s.ending && HangupSignalled()) ExitDoor();
}

void Door::ServeAltKey(const LocalKey& key) {
  State& s = *s_;
  switch (key.scan) {
    case kScanAltR:
    case kScanAltX:
      if (s.opts[Opt::kSysopExitKeys] == 1) ExitDoor();
      break;
    case kScanAltH:
      HangUp();
      ExitDoor();
    case kScanAltJ:
      DosShell();
      break;
    case kScanAltMinus:
    case kScanAltEquals:
      if (s.opts[Opt::kSysopTimeKeys] == 1 && s.opts[Opt::kClockRunning] == 1) {
        ResetIdleTimer();
        s.time.call.MoveStart(key.scan == kScanAltMinus ? -kSysopMinute : kSysopMinute);
      }
      break;
    case kScanAltC:
      ResetIdleTimer();
      break;
    case kScanSysopChat:
      SysopChat();
      break;
    default:
      break;  // taken and dropped
  }
}

void Door::DosShell() {
  State& s = *s_;
  if (!s.sysop.shellAllowed || !s.platform.runShell) return;
  s.sysop.inShell = true;
  PrintLine(std::string(kNewLine) + s.msgs[Msg::kShellNotice]);
  s.screen.ClearAll();
  s.status.rows.fill(false);
  ShowLocal(std::string(kNewLine) + s.msgs[Msg::kShellLocal]);
  s.screen.SetCursor(s.opts[Opt::kShellCursorRow], 1);
  MarkDirty();
  PaintNow();
  if (s.console) {
    s.console->Suspend();
    s.consoleSuspended = true;
  }
  s.platform.runShell();
  if (s.console) {
    s.console->Resume();
    s.consoleSuspended = false;
  }
  s.opts[Opt::kShellDone] = 1;
  // The local screen showed the shell; the caller's kept the door's.
  s.output.callerScreenKnown = false;
  UpdateStatus(1);
  UpdateStatus(0);
  s.screen.SetCursor(1, 1);
  MarkDirty();
  PrintLine(std::string(kNewLine) + s.msgs[Msg::kShellReturned] + std::string(kNewLine));
  s.sysop.inShell = false;
  s.sysop.shellReturned = true;
  ++s.sysop.shellRuns;
}

}  // namespace doorkit
