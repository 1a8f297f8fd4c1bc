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
