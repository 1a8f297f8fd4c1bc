// The BIOS tick counter and DOS date, derived from the machine's local time.
#include "doorkit/base/clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace doorkit {

namespace {

constexpr int64_t kMillisPerDay = 86'400'000;

class RealClock final : public Clock {
 public:
  LocalTime Now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t secs = ts.tv_sec;
    tm local{};
    LocalTime t;
    if (localtime_r(&secs, &local) == nullptr) return t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    // A leap second (tm_sec 60) stays within the day.
    int64_t millis = (int64_t{local.tm_hour} * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 +
                     ts.tv_nsec / 1'000'000;
    t.millisOfDay = std::clamp<int64_t>(millis, 0, kMillisPerDay - 1);
    return t;
  }

  void Wait(std::span<const int> fds, int millis) override {
    if (millis < 0) millis = 0;
    std::vector<pollfd> pfds;
    pfds.reserve(fds.size());
    for (int fd : fds) {
      if (fd >= 0) pfds.push_back({fd, POLLIN, 0});
    }
    // EINTR (a hang-up signal, a resize) simply ends the wait early.
    poll(pfds.data(), pfds.size(), millis);
  }
  void WaitWritable(std::span<const int> fds, int writeFd, int millis) override {
    if (millis < 0) millis = 0;
    std::vector<pollfd> pfds;
    pfds.reserve(fds.size() + 1);
    for (int fd : fds) {
      if (fd >= 0) pfds.push_back({fd, POLLIN, 0});
    }
    if (writeFd >= 0) pfds.push_back({writeFd, POLLOUT, 0});
    poll(pfds.data(), pfds.size(), millis);
  }
};

}  // namespace

CallTime::CallTime(int32_t startTicks, int32_t limitTicks)
    : start_(startTicks), last_(startTicks), limit_(limitTicks) {}

int32_t CallTime::Elapsed(int32_t ticks) {
  // Midnight is told by the counter going back rather than by a negative elapsed
  // time, so that a start the sysop moved later is not taken for a new day.
  if (ticks < last_) {
    if (last_ - ticks > kTicksPerDay / 2) {
      dayOffset_ += kTicksPerDay;
    } else {
      start_ -= last_ - ticks;
    }
  }
  last_ = ticks;
  return ticks + dayOffset_ - start_;
}

int32_t CallTime::SecondsLeft(int32_t ticks) {
  const int64_t num = TicksLeft(ticks) * 10;
  constexpr int64_t den = 182;
  int64_t q = num / den;
  int64_t r = num % den;
  if (r < 0) {
    r += den;
    --q;
  }
  if (2 * r > den || (2 * r == den && (q % 2 != 0))) ++q;
  return static_cast<int32_t>(q);
}

int32_t TicksOf(const LocalTime& t) {
  int64_t millis = std::clamp<int64_t>(t.millisOfDay, 0, kMillisPerDay - 1);
  // Milliseconds keep the 18.2 Hz steps; whole seconds would move in jumps of 18.
  return static_cast<int32_t>(millis * kTicksPerDay / kMillisPerDay);
}

std::string DateText(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}

int32_t SecondsOfDay(const LocalTime& t) {
  int64_t millis = std::clamp<int64_t>(t.millisOfDay, 0, kMillisPerDay - 1);
  return static_cast<int32_t>(millis / 1000);
}

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

}  // namespace doorkit
