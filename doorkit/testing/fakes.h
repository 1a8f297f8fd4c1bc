// Fakes of the platform seams: time moved by hand, a scripted caller, a local
// keyboard fed by the test. Nothing here waits for real.
#pragma once

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "doorkit/base/clock.h"
#include "doorkit/door.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/port.h"

namespace doorkit::testing {

class FakeClock : public Clock {
 public:
  explicit FakeClock(LocalTime start = {2026, 12, 31, 12 * 3600 * 1000LL});
  LocalTime Now() override { return now_; }
  // Moves time on by `millis` (the fake never sleeps), wrapping at midnight into
  // the next date.
  void Wait(std::span<const int> fds, int millis) override;
  void Advance(int64_t millis);
  void Set(LocalTime t) { now_ = t; }
  int64_t waitedMillis = 0;  // total of all waits, for tests of idle loops

 private:
  LocalTime now_;
};

class FakePort : public Port {
 public:
  bool Open(int handshake) override;
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  void Send(std::string_view bytes) override;
  bool DataWaiting() override;
  int Read() override;
  void Flush() override { input.clear(); }
  bool CarrierLost() override { return open && carrierLost; }
  void SetDtr(bool on) override { dtrLog += on ? '1' : '0'; }
  int WaitFd() const override { return -1; }
  bool UsesStdio() const override { return stdio; }

  // The caller's keystrokes, in order.
  void Type(std::string_view bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }
  // Everything sent to the caller since the last call.
  std::string TakeOutput();

  std::deque<char> input;
  std::string output;
  bool open = false;
  bool carrierLost = false;
  bool stdio = false;
  int handshake = -1;
  std::string dtrLog;  // "01" per hang-up
};

class FakeConsole : public LocalConsole {
 public:
  void Paint(const CellBuffer& screen) override {
    last = screen;
    ++paints;
  }
  std::optional<LocalKey> PollKey() override;
  int WaitFd() const override { return -1; }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  bool Headless() const override { return headless; }

  void Press(LocalKey k) { keys.push_back(k); }
  void PressChar(char c) { keys.push_back({static_cast<uint8_t>(c), 0, false}); }
  void PressExtended(uint8_t scan) { keys.push_back({0, scan, false}); }
  void PressAlt(uint8_t scan) { keys.push_back({0, scan, true}); }

  std::deque<LocalKey> keys;
  CellBuffer last;
  int paints = 0, suspends = 0, resumes = 0;
  bool headless = false;
};

// A Door on fakes. The port and console are kept here and lent to the Door when
// InitDoor asks for them, so a test keeps its handles.
struct FakeWorld {
  FakeWorld();
  Platform MakePlatform();
  FakeClock clock;
  FakePort* port = nullptr;        // valid after InitDoor
  FakeConsole* console = nullptr;  // valid after InitDoor
  int shellRuns = 0;
  int portNumberAsked = -1;
  CallerLine lineAsked;  // the line start-up chose, as InitDoor asked for it
  // Pending objects, handed over by the factories.
  std::unique_ptr<FakePort> pendingPort;
  std::unique_ptr<FakeConsole> pendingConsole;
};

}  // namespace doorkit::testing
