// The Linux ports behind MakePort, for the kit's own tests and tools.
#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <optional>
#include <sys/types.h>
#include <string>

#include "doorkit/platform/port.h"

namespace doorkit {

// Port 0, local mode: nothing is opened and every operation is harmless. A
// hang-up signal (the sysop's terminal closed, a kill) still reads as lost carrier,
// so that a local run ends through the kit's own exit.
class NullPort final : public Port {
 public:
  bool Open(int) override { return false; }
  void Close() override {}
  bool IsOpen() const override { return false; }
  void Send(std::string_view) override {}
  bool DataWaiting() override { return false; }
  int Read() override { return 0; }
  void Flush() override {}
  bool CarrierLost() override { return HangupSignalled(); }
  void SetDtr(bool) override {}
  void ReleaseForExec() override {}
  void TakeBackAfterExec() override {}
  int WaitFd() const override { return -1; }
  bool UsesStdio() const override { return false; }
};

// A caller on a pair of descriptors: reads through a small buffer, writes every
// byte, and treats end of file, EIO and a hang-up as the carrier gone.
class DescriptorPort : public Port {
 public:
  ~DescriptorPort() override;

  bool Open(int handshake) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  void Send(std::string_view bytes) override;
  size_t Pending() const override { return out_.size() - outHead_; }
  bool Drain() override;
  int DrainFd() const override { return Pending() > 0 && Writable() ? outFd_ : -1; }
  bool DataWaiting() override;
  int Read() override;
  void Flush() override;
  bool CarrierLost() override;
  void SetDtr(bool) override {}
  void ReleaseForExec() override;
  void TakeBackAfterExec() override;
  std::string TerminalForHandOver() const override;
  void AdoptHandedOverTerminal(std::string_view text) override;
  int WaitFd() const override { return open_ && !failed_ ? inFd_ : -1; }
  bool UsesStdio() const override { return inFd_ == 0 || outFd_ == 1; }

 protected:
  DescriptorPort(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}
  // Puts a terminal on the input side into raw mode, remembering its settings.
  void MakeRaw();
  void RestoreTerminal();
  // Settings to put back on Close instead of the ones MakeRaw found, and the
  // ones the line runs with instead of MakeRaw's.
  void KeepSettings(const termios& restore, const termios& running);
  // Reads what the line has without waiting.
  void Fill();
  void MarkLost() { lost_ = true; }
  // The line could not be opened: it stays "open" with the carrier gone, so the
  // call ends the way a dead line always ended it.
  void MarkFailed();

  int inFd_;
  int outFd_;
  bool open_ = false;
  bool failed_ = false;
  // The settings the program before this one found, when it handed the call
  // over: the line is raw already, and these are the caller's own.
  std::optional<termios> handedOver_;

 private:
  bool Writable() const { return open_ && !failed_ && !lost_; }
  // One write that never waits: -1 with errno EAGAIN when the line is full.
  ssize_t WriteNow(const char* bytes, size_t count);
  // What is still pending goes, for at most `millis` (Close: the last words of a
  // call reach a caller who still reads, and never hold the program).
  void FinalDrain(int millis);

  bool lost_ = false;  // end of file, EIO, hang-up or a failed write seen
  // Output the line has not taken yet: out_ from outHead_.
  std::string out_;
  size_t outHead_ = 0;
  int outKind_ = -1;  // how WriteNow avoids waiting; -1 until the first write
  std::array<unsigned char, 512> buf_{};
  size_t head_ = 0, tail_ = 0;
  std::optional<termios> saved_;    // as found: put back on Close, handed over with an exec
  std::optional<termios> running_;  // the call's own, taken back after a failed exec
};

// Terminal settings as text of hexadecimal fields and dots, and back.
std::string TermiosText(const termios& t);
std::optional<termios> TermiosFromText(std::string_view text);

// The caller on standard input/output (what a BBS on Linux normally hands over).
class StdioPort final : public DescriptorPort {
 public:
  StdioPort() : DescriptorPort(0, 1) {}
  // Another pair of descriptors standing in for 0 and 1.
  StdioPort(int inFd, int outFd) : DescriptorPort(inFd, outFd) {}
};

// An inherited descriptor, QUINTARA_COM<n>=fd:N. It belongs to the BBS: Close
// leaves it open.
class FdPort final : public DescriptorPort {
 public:
  explicit FdPort(int fd) : DescriptorPort(fd, fd) {}
  bool Open(int handshake) override;
};

// A serial device, QUINTARA_COM<n>=/dev/ttyUSB0. The descriptor is inherited by a
// program started in this one's place, so the line is never closed between them.
class TtyPort final : public DescriptorPort {
 public:
  explicit TtyPort(std::string device) : DescriptorPort(-1, -1), device_(std::move(device)) {}
  // A serial line the BBS opened and passed on as a descriptor.
  explicit TtyPort(int fd) : DescriptorPort(fd, fd) {}
  bool Open(int handshake) override;
  bool CarrierLost() override;
  void SetDtr(bool on) override;
  bool UsesStdio() const override { return false; }
  // False when the device has no modem lines (a pty, some USB adapters).
  bool HasModemLines() const { return modemLines_; }

 private:
  std::string device_;
  bool modemLines_ = true;
};

}  // namespace doorkit
