// The caller's line. One implementation per way a BBS hands a caller to a door:
// none (local mode), standard input/output, a serial device, an inherited socket.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace doorkit {

class Port {
 public:
  virtual ~Port() = default;

  // PortOpen with 8N1, baud 0 (keep the line as the BBS left it) and the handshake
  // code (2 = CTS/RTS). The kit ignores the result, as a failed open shows up as
  // silence or lost carrier.
  virtual bool Open(int handshake) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Every byte in order, never waiting for the line: what it does not take at
  // once is kept (Pending) and written by Drain. Returns at once after carrier
  // loss or when not open.
  virtual void Send(std::string_view bytes) = 0;
  // Bytes sent that the line has not taken yet.
  virtual size_t Pending() const { return 0; }
  // Writes what the line takes now, without waiting; true when it took any.
  virtual bool Drain() { return false; }
  // Writable when the line can take more of what is pending; -1 when nothing is
  // pending (or there is no line to wait for).
  virtual int DrainFd() const { return -1; }
  virtual bool DataWaiting() = 0;
  // The next received byte 0-255, or 0 when none is waiting.
  virtual int Read() = 0;
  virtual void Flush() = 0;
  // True when a port is open and the caller is gone (DCD low, hang-up, end of file).
  virtual bool CarrierLost() = 0;
  virtual void SetDtr(bool on) = 0;

  // Before another program takes this process's place: the line stays open, with
  // DTR up and in the call's own (raw) settings, so that no key the caller types
  // meanwhile is a signal; the settings to restore go with the hand-over.
  virtual void ReleaseForExec() = 0;
  // The other program could not be started: the line is as Open left it again.
  virtual void TakeBackAfterExec() = 0;
  // The settings Open found, to restore at the call's end, as text for the
  // program that takes over; empty when the line has none.
  virtual std::string TerminalForHandOver() const { return {}; }
  // Before Open, in the program that took over: those settings (the line is
  // still raw from the program before) are the ones to restore.
  virtual void AdoptHandedOverTerminal(std::string_view) {}
  // The caller's character set as this line decided it: true UTF-8, false code
  // page 437; empty when the line does not decide one.
  virtual std::optional<bool> CallerUtf8() const { return std::nullopt; }

  // A descriptor that becomes readable when input arrives or the line hangs up,
  // so waits can sleep in poll(); -1 when there is none.
  virtual int WaitFd() const = 0;
  // True when the caller is on this process's standard input/output, so the
  // local console must not paint there.
  virtual bool UsesStdio() const = 0;
};

// Chooses the port for a port number the way the door directory's sysop set it up:
// 0 -> NullPort; QUINTARA_COM<n>=fd:N -> FdPort; =telnet:N -> TelnetPort over FdPort;
// QUINTARA_COM<n>=/dev/... -> TtyPort;
// otherwise StdioPort. `getenv` is injectable for tests.
std::unique_ptr<Port> MakePort(int portNumber, const char* (*getenv)(const char*) = nullptr);

// SIGPIPE ignored; SIGHUP and SIGTERM set the hang-up flag that every port's
// CarrierLost reports, and interrupt any wait (poll, a file lock) at once.
// SIGINT and SIGQUIT ignored. Installing unblocks the hang-up signals.
void InstallSignalHandlers();
// Around an exec: a hang-up that comes meanwhile waits, blocked (the mask and the
// pending signal survive the exec), for the handlers of the program that takes
// over, instead of killing the process while nobody's handler is installed.
void HoldHangupSignals(bool hold);
bool HangupSignalled();
// Readable once a hang-up signal has come (a self-pipe), for waits in poll();
// -1 when the handlers are not installed or the signal was already seen.
int HangupWaitFd();
void ClearHangupSignalForTests();

}  // namespace doorkit
