// Fakes of the platform seams: time moved by hand, a scripted caller, a local
// keyboard fed by the test. Nothing here waits for real.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/base/clock.h"
#include "doorkit/door.h"
#include "doorkit/platform/console.h"
#include "doorkit/platform/file_watch.h"
#include "doorkit/platform/port.h"

namespace doorkit::testing {

class FakeClock : public Clock {
 public:
  explicit FakeClock(LocalTime start = {2026, 12, 31, 12 * 3600 * 1000LL});
  LocalTime Now() override { return now_; }
  // Moves time on by `millis` (the fake never sleeps), wrapping at midnight into
  // the next date; a wait that would pass an event set with After ends there,
  // after running it, as a real wait ends when a key or a file change comes.
  void Wait(std::span<const int> fds, int millis) override;
  void Advance(int64_t millis);
  void Set(LocalTime t) { now_ = t; }
  // Runs `event` once `millis` more have been waited (setting the clock does not
  // move it).
  void After(int64_t millis, std::function<void()> event);
  int64_t waitedMillis = 0;  // total of all waits, for tests of idle loops
  int waits = 0;             // how many times a wait slept

 private:
  LocalTime now_;
  std::vector<std::pair<int64_t, std::function<void()>>> events_;  // due at waitedMillis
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
  void ReleaseForExec() override {
    released = true;
    ++releases;
  }
  void TakeBackAfterExec() override { released = false; }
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
  std::string dtrLog;     // "01" per hang-up
  bool released = false;  // between ReleaseForExec and TakeBackAfterExec
  int releases = 0;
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

// Changes reported when the test says a file changed.
class FakeFileWatch : public FileWatch {
 public:
  bool Add(const std::string& path) override;
  int WaitFd() const override { return -1; }
  bool Collect() override;
  bool TakeChange(const std::string& path) override;

  // Another program wrote `path`: the next Collect sees it, when it is watched.
  void Touch(const std::string& path) { touched.push_back(path); }

  std::vector<std::string> watched;
  std::vector<std::string> touched;  // not yet collected
  std::vector<std::string> changed;  // collected, not yet taken
  bool sees = true;                  // false: like a door directory whose changes raise no event
};

// A Door on fakes. The port and console are kept here and lent to the Door when
// InitDoor asks for them, so a test keeps its handles.
struct FakeWorld {
  FakeWorld();
  Platform MakePlatform();
  FakeClock clock;
  FakePort* port = nullptr;        // valid after InitDoor
  FakeConsole* console = nullptr;  // valid after InitDoor
  FakeFileWatch* watch = nullptr;  // valid from the start; used once a file is watched
  int shellRuns = 0;
  int portNumberAsked = -1;
  // A start-up error as the caller's line and the sysop's standard error had it.
  std::string startupCaller, startupSysop;
  CallerLine lineAsked;  // the line start-up chose, as InitDoor asked for it
  // Pending objects, handed over by the factories.
  std::unique_ptr<FakePort> pendingPort;
  std::unique_ptr<FakeConsole> pendingConsole;
  std::unique_ptr<FakeFileWatch> pendingWatch;
};

}  // namespace doorkit::testing
