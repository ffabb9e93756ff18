/*
 * Tests tick timers, the conversions between seconds and ticks, and the two delays against a clock
 * the tests control. The fixture sets the count to 1000 before InitTimers, and tests then move it
 * by hand or let a delay run it forward. Timers and DelayTicks follow the tick count, while
 * DelayMs follows host time, so its test measures both clocks. The last test checks that a pending
 * signal breaks off a delay.
 */
#include "comm/tick_timer.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/clock.h"
#include "platform/linux/runtime/runtime_state.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/memory.h"

namespace vaskor {
namespace {

using platform::host::AdvanceTestClockTicks;
using platform::host::SetTestTickCount;

class TickTimers : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTestTickCount(1000);
    InitTimers();
  }
};

TEST_F(TickTimers, Conversions) {
  // A day of seconds gives 1573043 ticks, slightly more than the 1573040 at which the counter
  // starts again, so the two figures are not interchangeable.
  const struct {
    int32_t secs, ticks;
  } toTicks[] = {{0, 0}, {1, 18}, {10, 182}, {180, 3277}, {86400, 1573043}};
  for (const auto& c : toTicks) EXPECT_EQ(SecsToTicks(c.secs), c.ticks) << c.secs;
  // Ticks round to the nearest second: at about 18.2 ticks a second, 9 ticks are 0.49 s and give
  // 0, while 10 are 0.55 s and give 1.
  const struct {
    int32_t ticks, secs;
  } toSecs[] = {{0, 0}, {9, 0}, {10, 1}, {18, 1}, {182, 10}, {3277, 180}};
  for (const auto& c : toSecs) EXPECT_EQ(TicksToSecs(c.ticks), c.secs) << c.ticks;
}

TEST_F(TickTimers, ZeroTicksExpireWithTheNextTick) {
  TickTimer timer;
  StartTimer(timer, 0);
  EXPECT_FALSE(TimerExpired(timer));
  AdvanceTestClockTicks(1);
  EXPECT_TRUE(TimerExpired(timer));
  // A negative length counts as already over, so no tick has to pass.
  StartTimer(timer, -5);
  EXPECT_TRUE(TimerExpired(timer));
}

TEST_F(TickTimers, AcrossMidnight) {
  SetTestTickCount(1573000);
  TickTimer timer;
  StartTimer(timer, 100);
  EXPECT_EQ(timer.Start, 1573000);
  // The expiry is kept past the end of the day rather than wrapped, so it stays above the start.
  EXPECT_EQ(timer.Expiry, 1573100);
  // After midnight the day's 1573040 ticks are added back: a count of 20 stands for 1573060, 60
  // ticks after the start. A count of 60 lands exactly on the expiry, 1573100, and is not yet
  // expired; 61 is.
  const struct {
    uint32_t now;
    bool expired;
    int32_t elapsed;
  } cases[] = {{1573030, false, 30}, {1573039, false, 39}, {20, false, 60},
               {40, false, 80},      {60, false, 100},     {61, true, 101}};
  for (const auto& c : cases) {
    SetTestTickCount(c.now);
    EXPECT_EQ(TimerExpired(timer), c.expired) << c.now;
    EXPECT_EQ(ElapsedTicks(timer), c.elapsed) << c.now;
  }
}

TEST_F(TickTimers, ADayAtMost) {
  TickTimer timer;
  // More than a day is cut to kTicksPerDay.
  StartTimer(timer, 2000000);
  EXPECT_EQ(timer.Expiry, timer.Start + kTicksPerDay);
  StartTimerSecs(timer, 10);
  EXPECT_EQ(timer.Expiry - timer.Start, 182);
  AdvanceTestClockTicks(182);
  EXPECT_EQ(ElapsedSecs(timer), 10);
  // Ten seconds have elapsed, yet the clock stands on the expiry tick itself, and a timer expires
  // only beyond it.
  EXPECT_FALSE(TimerExpired(timer));
}

TEST_F(TickTimers, DelayTicksWaitsOnTheClock) {
  const uint32_t start = platform::ReadTickCount();
  // Zero and negative delays return without waiting, unlike a timer of 0 ticks, which still needs
  // the next tick.
  DelayTicks(0);
  DelayTicks(-3);
  EXPECT_EQ(platform::ReadTickCount(), start);
  DelayTicks(5);
  EXPECT_EQ(platform::ReadTickCount(), start + 6);  // expired once past the armed tick
}

// The delay waits on host time, whatever rate the machine's clock runs at, and ends early
// when its watched byte (the first of the BIOS data area) changes.
TEST_F(TickTimers, DelayMsWaitsOnHostTime) {
  // At normal speed 2000 ms span about 36.4 ticks. At 60 times the speed, 1000 ms still take
  // 1,000,000 host microseconds, but the clock gains about 60 * 18.2 = 1092 ticks.
  const struct {
    const char* name;
    double rate;
    uint16_t ms;
    int64_t changeAt;  // host micros into the wait at which the watched byte changes; 0: never
    int64_t hostMicros, ticks;
  } cases[] = {
      {"none", 1, 0, 0, 0, 0},
      {"two seconds", 1, 2000, 0, 2'000'000, 36},
      {"a clock 60 times as fast", 60, 1000, 0, 1'000'000, 1092},
      {"the watched byte changes", 1, 2000, 5000, 5000, 0},
  };
  for (const auto& c : cases) {
    SetTestTickCount(1000);
    platform::host::SetTestClockRate(c.rate);
    const uint64_t host = platform::ReadHostMicroseconds();
    const uint32_t ticks = platform::ReadTickCount();
    const uint8_t steady = platform::PeekByte(platform::kBiosDataSegment, 0);
    // The hook may run many times during a wait, so it stores a fixed changed value instead of
    // incrementing the byte, which could otherwise come round to its old value.
    platform::host::SetIdleHook([&] {
      if (c.changeAt != 0 && platform::ReadHostMicroseconds() - host >= uint64_t(c.changeAt))
        platform::PokeByte(platform::kBiosDataSegment, 0, steady + 1);
    });
    DelayMs(c.ms);
    // The hook refers to locals of this pass, so it must be gone before they are.
    platform::host::SetIdleHook({});
    platform::PokeByte(platform::kBiosDataSegment, 0, steady);
    EXPECT_EQ(int64_t(platform::ReadHostMicroseconds() - host), c.hostMicros) << c.name;
    EXPECT_NEAR(int64_t{platform::ReadTickCount()} - ticks, c.ticks, 1) << c.name;
  }
}

// A termination signal ends a delay at once, through the exit chain, as it ends any wait.
TEST_F(TickTimers, ATerminationSignalEndsADelay) {
  platform::host::InstallTerminationSignals();
  // Makes the halt arrive as an exception, so the exit code can be examined and the test process
  // lives on.
  platform::host::ThrowOnHalt(true);
  const uint64_t host = platform::ReadHostMicroseconds();
  raise(SIGTERM);
  int code = -1;
  try {
    DelayMs(2000);
  } catch (const platform::host::HaltCalled& halt) {
    code = halt.code;
  }
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_LE(platform::ReadHostMicroseconds() - host, 1000u);
}

}  // namespace
}  // namespace vaskor
