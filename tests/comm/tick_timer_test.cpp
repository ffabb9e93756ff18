#include "comm/tick_timer.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/linux/testing/test_hooks.h"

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
  void TearDown() override { platform::host::UseHostClock(); }
};

TEST_F(TickTimers, Conversions) {
  const struct {
    int32_t secs, ticks;
  } toTicks[] = {{0, 0}, {1, 18}, {10, 182}, {180, 3277}, {86400, 1573043}};
  for (const auto& c : toTicks) EXPECT_EQ(SecsToTicks(c.secs), c.ticks) << c.secs;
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
  StartTimer(timer, -5);
  EXPECT_TRUE(TimerExpired(timer));
}

TEST_F(TickTimers, AcrossMidnight) {
  SetTestTickCount(1573000);
  TickTimer timer;
  StartTimer(timer, 100);
  EXPECT_EQ(timer.Start, 1573000);
  EXPECT_EQ(timer.Expiry, 1573100);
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
  StartTimer(timer, 2000000);
  EXPECT_EQ(timer.Expiry, timer.Start + kTicksPerDay);
  StartTimerSecs(timer, 10);
  EXPECT_EQ(timer.Expiry - timer.Start, 182);
  AdvanceTestClockTicks(182);
  EXPECT_EQ(ElapsedSecs(timer), 10);
  EXPECT_FALSE(TimerExpired(timer));
}

TEST_F(TickTimers, DelayTicksWaitsOnTheClock) {
  const uint32_t start = platform::ReadTickCount();
  DelayTicks(0);
  DelayTicks(-3);
  EXPECT_EQ(platform::ReadTickCount(), start);
  DelayTicks(5);
  EXPECT_EQ(platform::ReadTickCount(), start + 6);  // expired once past the armed tick
}

// A clock that stands still gives the delay a nominal count, so it still ends at once.
TEST_F(TickTimers, DelayMsEndsOnAStillClock) {
  DelayMs(0);
  DelayMs(2000);
  EXPECT_GT(LoopsPerMs, 0u);
  EXPECT_EQ(platform::ReadTickCount(), 1000u);
}

}  // namespace
}  // namespace vaskor
