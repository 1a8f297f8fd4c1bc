// Local time, as the BIOS tick counter and DOS date/time calls gave it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace doorkit {

inline constexpr int32_t kTicksPerDay = 1573032;

struct LocalTime {
  int year = 1990;
  int month = 1;            // 1-12
  int day = 1;              // 1-31
  int64_t millisOfDay = 0;  // 0 .. 86'399'999
};

// BIOS ticks since local midnight: seconds x 1573032 / 86400.
int32_t TicksOf(const LocalTime& t);
// "mm-dd-yyyy".
std::string DateText(const LocalTime& t);
// Whole seconds since midnight, rounded down.
int32_t SecondsOfDay(const LocalTime& t);

// The time a call has used and has left, in ticks of a counter that restarts at
// midnight and of a local clock that may be set back. A value: each reading of
// the counter goes through it in turn.
class CallTime {
 public:
  CallTime() = default;
  // The call starts at counter reading `startTicks` with `limitTicks` to use.
  CallTime(int32_t startTicks, int32_t limitTicks);

  // Ticks used by counter reading `ticks`. A fall of more than half a day is
  // midnight (a day of ticks on); a smaller one is the clock set back, during
  // which no time passes.
  int32_t Elapsed(int32_t ticks);
  // The limit less the ticks used; negative past it.
  int64_t TicksLeft(int32_t ticks) { return int64_t{limit_} - Elapsed(ticks); }
  // TicksLeft in seconds (x 10 / 182), to the nearest, halves to the even one.
  int32_t SecondsLeft(int32_t ticks);
  // The start moved later by `ticks` (earlier when negative): the sysop's keys
  // that give or take time.
  void MoveStart(int32_t ticks) { start_ += ticks; }

 private:
  int32_t start_ = 0;
  int32_t dayOffset_ = 0;
  int32_t last_ = 0;
  int32_t limit_ = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  // Gives the processor back for at most `millis`: the real clock sleeps in poll()
  // on `fds` (returning early when one is readable or hung up); the fake clock just
  // moves its time on by `millis`.
  virtual void Wait(std::span<const int> fds, int millis) = 0;
  // The same, ending early too when `writeFd` can take more output (-1: none).
  virtual void WaitWritable(std::span<const int> fds, int writeFd, int millis) {
    (void)writeFd;
    Wait(fds, millis);
  }

  int32_t Ticks() { return TicksOf(Now()); }
  std::string Date() { return DateText(Now()); }
  int32_t Seconds() { return SecondsOfDay(Now()); }
};

// The machine's local time zone.
Clock& SystemClock();

}  // namespace doorkit
