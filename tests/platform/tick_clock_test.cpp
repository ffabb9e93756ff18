// The BIOS tick count and DOS date and time on the replaced clock, across midnight.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/linux/boot/environment_reader.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/local_clock.h"
#include "platform/linux/testing/boot_hooks.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/memory.h"

namespace {

using platform::host::AdvanceTestClockTicks;
using platform::host::SetTestClock;
using platform::host::SetTestTickCount;

struct TickCase {
  int hour, minute, second, hundredths;
  uint32_t ticks;
};

TEST(TickClock, TickCountFollowsTheTimeOfDay) {
  const TickCase cases[] = {
      {0, 0, 0, 0, 0},                                // midnight
      {0, 0, 1, 0, 18},                               // 18.2 ticks in the first second
      {0, 0, 10, 0, 182},        {0, 3, 0, 0, 3277},  // 180 s
      {1, 0, 0, 0, 65543},                            // 3600 * 1675 / 92
      {12, 0, 0, 0, 786521},     {23, 59, 59, 0, 1573025},
      {23, 59, 59, 99, 1573039},  // the count never reaches 1573040
  };
  for (const TickCase& c : cases) {
    SetTestClock(2026, 12, 23, c.hour, c.minute, c.second, c.hundredths);
    EXPECT_EQ(platform::ReadTickCount(), c.ticks) << c.hour << ":" << c.minute << ":" << c.second;
    EXPECT_EQ(platform::PeekLong(platform::kBiosDataSegment, platform::kBiosTickCount), c.ticks);
  }
}

TEST(TickClock, AdvancingTicksWrapsAtMidnightIntoTheNextDate) {
  SetTestClock(2026, 12, 31, 23, 59, 0);
  SetTestTickCount(1573000);
  EXPECT_EQ(platform::ReadTickCount(), 1573000u);
  AdvanceTestClockTicks(39);
  EXPECT_EQ(platform::ReadTickCount(), 1573039u);
  AdvanceTestClockTicks(21);
  EXPECT_EQ(platform::ReadTickCount(), 20u);
  const platform::DosDate date = platform::GetDosDate();
  EXPECT_EQ(date.year, 2027);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 1);
  EXPECT_EQ(date.dayOfWeek, 5);  // a Friday
}

TEST(TickClock, DosDateAndTime) {
  SetTestClock(2001, 3, 5, 0, 0, 5, 42);
  const platform::DosTime time = platform::GetDosTime();
  EXPECT_EQ(time.hour, 0);
  EXPECT_EQ(time.minute, 0);
  EXPECT_EQ(time.second, 5);
  EXPECT_EQ(time.hundredths, 42);
  const platform::DosDate date = platform::GetDosDate();
  EXPECT_EQ(date.year, 2001);
  EXPECT_EQ(date.month, 3);
  EXPECT_EQ(date.day, 5);
  EXPECT_EQ(date.dayOfWeek, 1);  // a Monday

  SetTestClock(2024, 2, 29, 23, 59, 59, 99);
  EXPECT_EQ(platform::GetDosDate().dayOfWeek, 4);
  platform::host::AdvanceTestClockMicros(10'000);
  const platform::DosDate next = platform::GetDosDate();
  EXPECT_EQ(next.month, 3);
  EXPECT_EQ(next.day, 1);
  EXPECT_EQ(platform::GetDosTime().hour, 0);

  // Past 2038, where a 32-bit time would have ended: the leap day of 2040, a Wednesday.
  SetTestClock(2040, 2, 29, 12, 0, 0);
  const platform::DosDate late = platform::GetDosDate();
  EXPECT_EQ(late.year, 2040);
  EXPECT_EQ(late.month, 2);
  EXPECT_EQ(late.day, 29);
  EXPECT_EQ(late.dayOfWeek, 3);
}

// A step of the host's clock (summer time, NTP, a sysop setting it) shows in the DOS date and
// time and moves no tick: the count goes on from where it was, and passes midnight when a day
// has gone by since it started, whatever the host's clock says then.
TEST(TickClock, AStepOfTheHostClockMovesOnlyTheDosTime) {
  const struct {
    const char* name;
    int hour, minute;
    int32_t stepSeconds, laterSeconds;
    uint32_t ticksLater;
    int shownHour, shownMinute, shownDay;
  } cases[] = {
      {"an hour on", 10, 0, 3600, 60, 656527, 11, 1, 23},
      {"an hour back", 10, 0, -3600, 60, 656527, 9, 1, 23},
      {"an hour back over midnight", 0, 10, -3600, 60, 12016, 23, 11, 22},
      {"an hour on, then midnight", 23, 30, 3600, 1800, 0, 1, 0, 24},
  };
  for (const auto& c : cases) {
    SetTestClock(2026, 12, 23, c.hour, c.minute, 0);
    const uint32_t ticks = platform::ReadTickCount();
    platform::host::StepTestWallClock(int64_t{c.stepSeconds} * 1'000'000);
    EXPECT_EQ(platform::ReadTickCount(), ticks) << c.name;
    platform::host::AdvanceTestClockSeconds(c.laterSeconds);
    EXPECT_EQ(platform::ReadTickCount(), c.ticksLater) << c.name;
    const platform::DosTime time = platform::GetDosTime();
    EXPECT_EQ(time.hour, c.shownHour) << c.name;
    EXPECT_EQ(time.minute, c.shownMinute) << c.name;
    EXPECT_EQ(platform::GetDosDate().day, c.shownDay) << c.name;
  }
}

// Host time is the host's steady clock, apart from the machine's: at a rate of 60 a minute of
// the machine's clock passes in a second of host time.
TEST(TickClock, HostTimeKeepsItsOwnPaceAtAnyRate) {
  SetTestClock(2026, 12, 23, 10, 0, 0);
  platform::host::SetTestClockRate(60);
  const uint64_t host = platform::ReadHostMicroseconds();
  const uint32_t ticks = platform::ReadTickCount();
  platform::host::AdvanceTestHostMicros(1'000'000);
  EXPECT_EQ(platform::ReadHostMicroseconds() - host, 1'000'000u);
  EXPECT_NEAR(platform::ReadTickCount() - ticks, 1092, 1);  // a minute of ticks
  platform::host::AdvanceTestClockSeconds(60);              // a minute of the machine's clock
  EXPECT_EQ(platform::ReadHostMicroseconds() - host, 2'000'000u);
  EXPECT_EQ(platform::GetDosTime().minute, 2);
}

// A reader spinning on an unchanged count is held until the next tick: on the test clock
// the spin moves time on instead of burning a host CPU.
TEST(TickClock, SpinningOnTheCountReachesTheNextTick) {
  SetTestClock(2026, 12, 23, 10, 0, 0);
  const uint32_t start = platform::ReadTickCount();
  uint32_t now = start;
  for (int reads = 0; reads < 100000 && now == start; ++reads) now = platform::ReadTickCount();
  EXPECT_EQ(now, start + 1);
}

TEST(TickClock, IdleWaitsMoveTheTestClockAndCallTheHook) {
  SetTestClock(2026, 12, 23, 10, 0, 0);
  int calls = 0;
  platform::host::SetIdleHook([&] { ++calls; });
  const uint32_t start = platform::ReadTickCount();
  platform::host::IdleUntilNextTick();
  platform::host::IdleUntilNextTick();
  EXPECT_EQ(platform::ReadTickCount(), start + 2);
  EXPECT_EQ(calls, 2);
  platform::host::SetIdleAdvancesTestClock(false);
  platform::host::IdleUntilNextTick();
  EXPECT_EQ(platform::ReadTickCount(), start + 2);
  platform::host::SetIdleHook(nullptr);
}

// After a wait that brought input the program answers it: the releases and the first key
// check that follow leave the host alone (input that comes meanwhile is there for the next
// wait, which finds it at once), and nothing waits longer for it. On the host's clock, since
// the quick releases are the real clock's; the pipe always holds input when a wait blocks.
TEST(TickClock, RightAfterInputTheReleasesAndTheKeyCheckLeaveTheHostAlone) {
  platform::host::UseHostClock();
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  int reads = 0;
  const int watch = platform::host::AddWatch(ends[0], POLLIN, [&](short) {
    char byte;
    while (read(ends[0], &byte, 1) == 1) ++reads;
  });
  for (int pass = 1; pass <= 3; ++pass) {
    ASSERT_EQ(write(ends[1], "k", 1), 1);
    platform::host::IdleUntilNextTick();  // the blocking wait finds the byte at once
    EXPECT_EQ(reads, pass);
    ASSERT_EQ(write(ends[1], "k", 1), 1);
    EXPECT_FALSE(platform::KeyWaiting());
    for (int release = 0; release < 3; ++release) platform::host::IdleUntilNextTick();
    EXPECT_EQ(reads, pass) << "a quick release looked at the host";
    char byte;
    ASSERT_EQ(read(ends[0], &byte, 1), 1);  // the next pass writes its own
  }
  platform::host::RemoveWatch(watch);
  close(ends[0]);
  close(ends[1]);
}

// The environment's start time for the real binary; a test clock gives way to it again; a
// value that is not a time is ignored.
TEST(TickClock, EnvironmentSetsTheStartOfTheClock) {
  platform::host::BootMachine(platform::host::DescribeMachine(
      {"VASKOR_CLOCK=2026-12-23T23:58:30", "VASKOR_CLOCK_RATE=60"}));
  platform::host::SetTestClock(2026, 1, 2, 3, 4, 5);
  platform::host::UseHostClock();
  const platform::DosTime time = platform::GetDosTime();
  EXPECT_EQ(time.hour, 23);
  EXPECT_EQ(time.minute, 58);
  EXPECT_LE(time.second, 31);  // 60 times as fast, but only microseconds have passed
  EXPECT_EQ(platform::GetDosDate().day, 23);
  EXPECT_GE(platform::ReadTickCount(), 1571400u);

  platform::host::BootMachine(platform::host::DescribeMachine({"VASKOR_CLOCK=23:58"}));
  EXPECT_FALSE(platform::host::TestClockActive());
  EXPECT_EQ(platform::host::HostMicrosPerTick(), 54926);  // at the host's rate
}

}  // namespace
