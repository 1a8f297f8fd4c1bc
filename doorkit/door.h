// The door kit: everything a caller sees and types goes through one Door.
// One Door per program run; it owns the port, the local screen and the clocks.
#pragma once

#include "doorkit/call_hand_over.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "doorkit/base/clock.h"
#include "doorkit/base/colour.h"
#include "doorkit/platform/caller_line.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/file_watch.h"
#include "doorkit/platform/port.h"
#include "doorkit/terminal/local_screen.h"

namespace doorkit {

struct WatchOffer;

// The entries of the kit's message table, by their table numbers.
enum class Msg : int {
  kChatEntered = 1,
  kChatEndHint = 2,
  kChatHello = 3,
  kChat4 = 4,
  kChat5 = 5,
  kChatEnded = 6,
  kIdleWarning = 7,
  kIdleHangUp = 8,
  kError = 9,
  kStopOrPause = 10,
  kPauseOnly = 11,
  kPauseKey = 12,
  kStopKey = 13,
  kHangingUp = 14,
  kNoCarrier = 15,
  kFileNotFound = 16,
  kReturningToBbs = 17,
  kExceededField = 18,
  kTimeExceeded = 19,
  kMorePrompt = 20,
  kYesKey = 21,
  kNoKey = 22,
  kMoreErase = 23,
  kStatusText = 24,
  kPausedField = 25,
  kShellNotice = 26,
  kShellLocal = 27,
  kShellReturned = 28,
  kTimeWarning = 29,
  kUserName = 30,
  kLocation = 31,
  kBaudText = 32,
  kPortText = 33,
  kGraphicsText = 34,
  kMinutesText = 35,
  kLocalMode = 36,
  kMinutesSuffix = 37,
};
// The entries of the kit's option table, by their table numbers.
enum class Opt : int {
  kHangUpTicks = 1,
  kShowFilePauseSeconds = 2,
  kIdleSeconds = 3,
  kNoCarrierTicks = 4,
  kFileNotFoundTicks = 5,
  kScreenRows = 6,
  kWatchCarrier = 7,
  kStatusColour = 8,
  kClockRunning = 9,
  kUnused10 = 10,
  kShellCursorRow = 11,
  kSysopExitKeys = 12,
  kWarningSeconds = 13,
  kSysopTimeKeys = 14,
  kShellDone = 15,
  kNoChat = 16,
  kStatusLine = 17,
  kSpeedColumn = 18,
  kAvatarLocal = 19,
  kReleaseSlices = 20,
};

// A kit table indexed by its entry names; index 0 unused so the numbers are the
// tables' own.
template <class Entry, class T, size_t N>
struct KitTable : std::array<T, N + 1> {
  static constexpr int kLast = static_cast<int>(N);
  T& operator[](Entry e) { return std::array<T, N + 1>::operator[](static_cast<size_t>(e)); }
  const T& operator[](Entry e) const {
    return std::array<T, N + 1>::operator[](static_cast<size_t>(e));
  }
};
using KitMessages = KitTable<Msg, std::string, 37>;
using KitOptions = KitTable<Opt, int16_t, 20>;

// Thrown by ExitDoor; only main catches it, after the port is closed and the
// console restored, and returns `code`.
struct DoorExit {
  int code = 0;
};

// The door programs' exit codes, so that the BBS can tell a failed call from a
// good one; the reason of a failure is on standard error.
inline constexpr int kExitCallEnded = 0;     // quit, hang-up, time limit, inactivity, sysop
inline constexpr int kExitFileFault = 1;     // a file of the door directory unusable
inline constexpr int kExitStartupError = 2;  // command line, configuration or drop file

// Where the kit meets the world. Tests hand in fakes.
struct Platform {
  Clock* clock = nullptr;
  // Called once by InitDoor with the port number (0 = local) and the line that
  // start-up chose for the caller (SetCallerLine).
  std::function<std::unique_ptr<Port>(int portNumber, const CallerLine& line)> makePort;
  // Called once by InitDoor, after the port is made.
  std::function<std::unique_ptr<LocalConsole>(bool callerOnStdio)> makeConsole;
  // Runs the sysop's command interpreter on the local console and waits for it
  // (Alt-J). Empty: the key does nothing.
  std::function<void()> runShell;
  // Called once, when a program first watches a file. Empty: no file is watched.
  std::function<std::unique_ptr<FileWatch>()> makeFileWatch;
  // A start-up error before the caller's line is known: `caller` as a plain line
  // on standard output (where a BBS has its caller), `sysop` on standard error
  // when that is another file.
  std::function<void(std::string_view caller, std::string_view sysop)> startupText;
};

// The real machine: SystemClock, MakePort, MakeConsole, $COMSPEC or $SHELL.
Platform SystemPlatform();

class Door {
 public:
  explicit Door(Platform platform);
  ~Door();
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // --- start-up ------------------------------------------------------------
  // portMode in: 0 FOSSIL when present else UART, 1 UART; out: -1 when local.
  void InitDoor(const KitMessages& messages, const KitOptions& options, int& portMode,
                int handshake, int irq);
  void SetOption(Opt index, int16_t value);
  void SetMessage(Msg index, std::string text);
  int16_t Option(Opt index) const;
  const std::string& Message(Msg index) const;
  int GraphicsMode() const;
  bool Local() const;
  // Before InitDoor: the line InitDoor asks the platform for.
  void SetCallerLine(const CallerLine& line);
  // Before start-up, in a program that another started in its place: the
  // call's character set and the terminal settings to restore come from it.
  void TakeHandOver(const CallHandOver& h);
  const std::optional<CallHandOver>& HandedOver() const;
  // The node whose end-of-call mark this program owns, handed on with an exec.
  void SetCallNode(std::string nodeId);
  // The descriptor that holds the node's presence for this call (it goes with
  // an exec); -1 when none. The caller of this keeps it open.
  void SetCallPresence(int fd);
  // What goes to the program started in this one's place.
  CallHandOver HandOverForExec() const;
  // Whether Alt-J runs the platform's shell; off until the sysop turns it on.
  void SetShellAllowed(bool allowed);
  // A start-up error: before InitDoor as plain text (Platform::startupText, no
  // console set up), the sysop's form (full paths) apart from the caller's;
  // afterwards on the local screen, and on standard error at the end.
  void ShowStartupError(std::string_view line, std::string_view forSysop = {});
  // Run once when the call ends through DoorExit, after the waits are over (the
  // node's who.on entry marked as left); never when the program is replaced.
  void AtCallEnd(std::function<void()> action);
  void EndCall();
  // After InitDoor: the caller's screen, the status line and the sysop keys are
  // offered on the node's watch socket as well as on the local console. Empty
  // when they are, else why not.
  std::string OfferWatching(const WatchOffer& offer);
  // Before the other program is started in this one's place: watchers wait for it.
  void AnnounceHandOver();

  // --- output ----------------------------------------------------------------
  void PrintText(std::string_view text);
  void PrintLine(std::string_view text);
  void PrintNewLines(int count);
  void SendRemote(std::string_view text);
  void ShowLocal(std::string_view text);
  void GotoXY(int row, int col);
  std::string ColorCode(Colour fg, Colour bg) const;
  void SetColor(Colour fg, Colour bg);
  void ClearScreen();
  std::string CenterText(std::string_view text) const;
  void EraseChars(int count);
  void Beep();
  void ShowFile(const std::string& path, int pauseFlag);
  // Text of a file typed to the caller, with every clear it holds (ESC [ 2 J, a
  // form feed) one that also homes the cursor on the terminals of the xterm kind,
  // as ANSI-BBS terminals do by themselves.
  std::string HomingClears(std::string_view text) const;
  // The page prompt of a listing ("More Y/n? "): false on N, with the prompt
  // blanked; otherwise the screen is cleared for the next page.
  bool PagePause();

  // --- redraws -------------------------------------------------------------------
  // Between BeginRedraw and EndRedraw (an inner pair counts as part of the outer)
  // output is drawn into a copy of the caller's screen instead of being sent; at
  // the end only the cells that changed are sent, or the whole screen after a
  // clear when the drawing cleared it, or the drawing itself when that is
  // shorter. A wait for the caller sends what was drawn so far. Plain-text
  // callers get every drawing as it is. Begun `atEnter`, the redraw starts with
  // the Enter of the next InputLine: its prompt and typing go out as they come,
  // and what the answer leads to goes out with the line's end as one change.
  void BeginRedraw(bool atEnter = false);
  void EndRedraw();
  // EndRedraw for a scope's end: never throws. What the line cannot take yet
  // stays queued; the stall and inactivity limits then end the call at the next
  // wait or output, through ExitDoor as always.
  void EndRedrawQueued() noexcept;
  // The caller's screen may no longer be what the local screen holds (his own
  // redraw command, a file typed raw): until the next clear, redraws are not
  // drawn as changes, so a screen that clears is cleared and drawn whole.
  void ForgetCallerScreen();

  // --- input -----------------------------------------------------------------
  std::string GetKey();
  bool KeyWaiting();
  void IdleWait();
  std::string WaitKey();
  void InputLine(std::string_view prompt, std::string& result, Colour fg, Colour bg, int maxlen);
  void FlushInput();
  void ResetIdleTimer();

  // --- supervision -------------------------------------------------------------
  void UpdateStatus(int mode);
  int32_t TimeLeft();
  void StatusMessage(std::string_view text);
  void HangUp();
  bool CarrierLost();
  [[noreturn]] void CarrierLostExit();
  // Ends the call when the caller is gone (CarrierLostExit) or, in local mode, a
  // hang-up signal came (ExitDoor); returns otherwise. For the programs' own
  // waits, such as the wait for a shared file that another node holds.
  void ExitIfHungUp();
  [[noreturn]] void ExitDoor(int code = kExitCallEnded);
  void ServeSysopKeys();

  // --- serial services -----------------------------------------------------------
  // Waits n ticks (|n|), still serving F1/F2; returns early when the carrier is
  // lost (or a hang-up signal came) so that the caller's next check sees it.
  void DelayTicks(int n);
  // Gives the processor back for a few milliseconds, waking for a key or the line.
  void ReleaseTimeSlice();
  // Sleeps in one poll() until something needs the program: a key (the sysop's
  // keys are served meanwhile and F1/F2 end the call), input or a hang-up on the
  // line, a hang-up signal, a change of a watched file, or `maxMillis` (-1: no
  // limit of the caller's). The status line, the two-minute warning and the time
  // limit are served on time while it sleeps.
  void WaitForActivity(int64_t maxMillis);
  // A file whose change (another node writing it) ends WaitForActivity.
  void WatchFile(const std::string& path);
  // True once for the changes of a watched file seen by the waits since the last
  // call.
  bool FileChanged(const std::string& path);
  // True once after the sysop's shell had the screen: a program that polls for
  // keys on a screen of its own draws that screen again.
  bool TakeShellReturn();
  int MultitaskerKind() const;
  static std::string MultitaskerName(int kind);

  // --- for the programs and tests ----------------------------------------------
  // The caller's screen as the door knows it, all 25 rows.
  LocalScreen& Screen();
  // What the sysop's console shows: that screen with the status line over it.
  CellBuffer SysopView() const;
  Clock& TheClock();
  // Restores the terminal and closes the port; main calls it after DoorExit.
  void Shutdown();
  // Before exec'ing the other program: the console's and the caller's line's
  // terminal settings restored, port kept open (no DTR drop), descriptors
  // inherited.
  void PrepareForExec();

  // After PrepareForExec when the exec failed: the line and the console are
  // taken back. Output does this by itself too.
  void ResumeAfterFailedExec();

 private:
  struct State;
  std::unique_ptr<State> s_;

  void PollConsole();
  bool PortByteWaiting();
  int PortReadByte();
  void WaitTicks(int n, bool stopOnCarrier);
  // One sleep of a wait: what the line takes of the pending output goes before
  // and after it, and the sleep ends early when the line can take more.
  void Sleep(std::span<const int> fds, int millis);
  // Output beyond the buffer waits here for the line while the time limit, the
  // inactivity time-out, the carrier and the sysop's keys are served.
  void DrainOutput();
  // Notes whether the line took output; true once it has taken nothing of what
  // waits for kStalledLineMillis.
  bool LineStalled(bool took);
  int64_t MillisUntilLineStalled();
  int32_t IdleSeconds();
  [[noreturn]] void IdleTimedOut();
  // Milliseconds until the supervision has work without any input: the clock
  // field's next minute, the two-minute warning, the time limit.
  int64_t SupervisionDueMillis();
  int64_t MillisUntilSecondsLeftBelow(int32_t seconds);
  void MarkDirty();
  void PaintNow();
  void MaybePaint();
  int32_t Elapsed();
  int32_t SecondsLeft();
  [[noreturn]] void TimeLimitReached();
  void ServeAltKey(const LocalKey& key);
  void DosShell();
  // The sysop and the caller type to each other until the sysop's ESC; the
  // caller's screen is then drawn again as it was.
  void SysopChat();
  void ChatEcho(char c);
  void DrawStatusLine();
  void WriteStatus(int row, int col, std::string_view text);
  void ShowBoth(std::string_view text);
  // `text` as an AVATAR caller's line must carry it (see line_safe.h); as it is
  // for the other modes.
  std::string ForTheLine(std::string_view text) const;
  // The screen output lands on: the redraw's copy while one is drawn.
  const LocalScreen& Drawn() const;
  void FinishRedraw();
  void StartRedrawing();
  // Clears the caller's screen and homes his cursor in the graphics mode's codes,
  // keeping the current colour (a page break of ShowFile).
  void ClearPage();
};

// A redraw for the length of a scope.
class Redraw {
 public:
  enum Start { kNow, kAtEnter };
  explicit Redraw(Door& door, Start start = kNow) : door_(door) {
    door_.BeginRedraw(start == kAtEnter);
  }
  ~Redraw() { door_.EndRedrawQueued(); }
  Redraw(const Redraw&) = delete;
  Redraw& operator=(const Redraw&) = delete;

 private:
  Door& door_;
};

}  // namespace doorkit
