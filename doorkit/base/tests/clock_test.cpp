/*
 * Checks the tick count, the time account of a call, the date and seconds helpers, DelayTicks and
 * the system clock. The tests before the last one work on fixed times, given as plain numbers or
 * through a FakeClock. The last one uses the real clock and a pipe, so it checks only ranges and
 * an upper bound on the wait.
 */
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "doorkit/base/clock.h"
#include "doorkit/base/fexist.h"
#include "doorkit/testing/fakes.h"

namespace doorkit {
namespace {

constexpr int64_t kSecond = 1000;
constexpr int64_t kLastMilli = 86'400'000 - 1;

TEST(TicksOf, FollowsTheBiosRateAndWrapsAtMidnight) {
  struct Case {
    int64_t millis;
    int32_t ticks;
  } cases[] = {
      {0, 0},
      {54, 0},  // the first tick is 54.9 ms long
      {55, 1},
      {1 * kSecond, 18},  // 18.2 ticks a second
      {10 * kSecond, 182},
      {3600 * kSecond, 65543},    // one hour
      {43200 * kSecond, 786516},  // noon: half a day
      {kLastMilli, kTicksPerDay - 1},
      {-5, 0},  // out of range values stay within the day
      {kLastMilli + 10, kTicksPerDay - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TicksOf({2026, 3, 1, c.millis}), c.ticks) << c.millis;
  }
}

// Calls started at `start`: after each counter reading (and a move of the start
// by the sysop's keys before it), the ticks used.
TEST(CallTime, CountsOnAcrossMidnightAndStandsStillWhileTheClockIsSetBack) {
  // The day and hour in ticks; the hour is the same 65543 that TicksOf gives for 3600 seconds.
  constexpr int32_t kDay = kTicksPerDay;
  constexpr int32_t kHour = 65543;
  // One reading of the counter: moveStart is applied first, then Elapsed(ticks) must equal
  // elapsed.
  struct Step {
    int32_t ticks;
    int32_t elapsed;
    int32_t moveStart = 0;
  };
  // The steps of a case build on each other. In "set back, then midnight" the time stands at kDay
  // - 110 while the counter falls to kDay - 1000; the next reading, 0, is 1000 ticks further on,
  // which gives kDay + 890.
  struct Case {
    const char* what;
    int32_t start;
    std::vector<Step> steps;
  } cases[] = {
      {"an hour", 1000, {{1000, 0}, {1000 + kHour, kHour}}},
      {"across midnight", kDay - 100, {{kDay - 1, 99}, {0, 100}, {500, 600}}},
      {"across two midnights",
       kDay - 10,
       {{kDay / 3, kDay / 3 + 10},
        {2 * kDay / 3, 2 * kDay / 3 + 10},
        {5, kDay + 15},
        {kDay / 2, kDay + kDay / 2 + 10},
        {kDay - 1, 2 * kDay - 1 + 10},
        {3, 2 * kDay + 13}}},
      {"set back an hour",
       3 * kHour,
       {{4 * kHour, kHour}, {3 * kHour, kHour}, {3 * kHour + 50, kHour + 50}}},
      {"set back, then midnight",
       10,
       {{kDay - 100, kDay - 110}, {kDay - 1000, kDay - 110}, {0, kDay + 890}}},
      {"set back by one tick", 500, {{600, 100}, {599, 100}, {600, 101}}},
      // A start moved later than the clock leaves the time used negative: no day.
      {"the sysop gives time", 1000, {{1010, 10}, {1020, -1060, 1080}, {2100, 20}}},
      {"the sysop takes time", 1000, {{1010, 10}, {1020, 1100, -1080}}},
  };
  for (const Case& c : cases) {
    // One CallTime serves a whole case, since it has to remember earlier readings to tell midnight
    // from a clock set back.
    CallTime t(c.start, 0);
    for (const Step& step : c.steps) {
      // The move must come before the reading: with start 1000 moved by 1080, reading 1020 gives
      // 1020 - 2080 = -1060.
      t.MoveStart(step.moveStart);
      EXPECT_EQ(t.Elapsed(step.ticks), step.elapsed) << c.what << " at " << step.ticks;
    }
  }
}

// At about 18.2 ticks a second, 9 ticks are 0.49 s and round to 0, while 10 ticks are 0.55 s and
// round to 1. Negative limits mirror this.
TEST(CallTime, TimeLeftInSecondsIsRoundedToTheNearest) {
  struct Case {
    int32_t limit;
    int32_t secondsLeft;
  } cases[] = {
      {0, 0}, {9, 0}, {10, 1}, {182, 10}, {1092 * 20 - 18, 1199}, {-9, 0}, {-10, -1}, {-182, -10},
  };
  for (const Case& c : cases) {
    // The start equals the reading below, so no time is used and the limit itself is what is left.
    CallTime t(700, c.limit);
    EXPECT_EQ(t.SecondsLeft(700), c.secondsLeft) << c.limit;
    EXPECT_EQ(t.TicksLeft(700), c.limit);
  }
}

TEST(DateAndSeconds, AreTakenFromLocalTime) {
  EXPECT_EQ(DateText({2026, 1, 5, 0}), "01-05-2026");
  EXPECT_EQ(DateText({1999, 12, 31, kLastMilli}), "12-31-1999");
  // A started second is not counted: 1999 ms is still second 1.
  EXPECT_EQ(SecondsOfDay({2026, 1, 5, 1999}), 1);
  EXPECT_EQ(SecondsOfDay({2026, 1, 5, kLastMilli}), 86399);
}

TEST(DelayTicks, WaitsForExactlyTheTicksAsked) {
  struct Case {
    int n;
    int32_t passed;
  } cases[] = {{0, 0}, {1, 1}, {18, 18}, {36, 36}, {-5, 5}, {55, 55}};
  for (const Case& c : cases) {
    testing::FakeClock clock({2026, 6, 1, 12 * 3600 * kSecond + 17});
    const int32_t start = clock.Ticks();
    DelayTicks(c.n, clock);
    // The run starts just past noon, far from midnight, so a plain difference gives the ticks
    // passed; -5 waits as long as 5.
    EXPECT_EQ(clock.Ticks() - start, c.passed) << c.n;
  }
}

TEST(DelayTicks, CountsTicksAcrossMidnight) {
  // The start is about 100 ms before midnight and 36 ticks last nearly two seconds, so the counter
  // wraps during the wait. That is why the expected count is taken modulo the day.
  testing::FakeClock clock({2026, 12, 31, kLastMilli - 100});
  const int32_t start = clock.Ticks();
  DelayTicks(36, clock);
  EXPECT_EQ(clock.Date(), "01-01-2027");
  EXPECT_EQ(clock.Ticks(), (start + 36) % kTicksPerDay);
  // About two seconds, not a day.
  EXPECT_LT(clock.waitedMillis, 2100);
}

TEST(SystemClock, GivesLocalTimeAndWakesWhenADescriptorIsReadable) {
  Clock& clock = SystemClock();
  LocalTime now = clock.Now();
  EXPECT_GE(now.millisOfDay, 0);
  EXPECT_LE(now.millisOfDay, kLastMilli);
  EXPECT_GE(now.year, 2020);
  EXPECT_EQ(clock.Date().size(), 10u);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The byte is written before the wait, so the descriptor is readable from the start.
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  // The -1 comes first to show that an unusable entry does not keep the wait from seeing the next
  // one.
  const int waitOn[] = {-1, fds[0]};
  // The steady clock is used because a change of the system time cannot disturb the measurement.
  auto before = std::chrono::steady_clock::now();
  clock.Wait(waitOn, 20'000);
  // A wait on a readable descriptor must not sleep out its full length.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace doorkit
