// The clock a test replaces the host's with, so that time in a test passes only when the test
// moves it and no wait sleeps. The machine's clock (local_clock.h) follows it while it runs.
// Internal to the platform.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::host {

// Replaces the host clock with a test clock showing this local date and time; the BIOS tick
// count and the DOS date and time follow it. It moves only by the calls below and, while
// IdleAdvancesTestClock is on (the default), by one tick at every idle wait (the time-slice
// release, a reader spinning on the tick count or on KeyWaiting with nothing else happening,
// ReadKeyWord with an empty buffer) and by up to a millisecond of host time at every wait on
// host time (WaitHostMicroseconds), so waits run through virtual time at once and never
// sleep (200 reads of an unchanged tick count make one such wait).
void SetTestClock(int year, int month, int day, int hour, int minute, int second,
                  int hundredths = 0);
// The time of day becomes the start of this tick of the current test date (starting a test
// clock on 2026-12-23 when none runs).
void SetTestTickCount(uint32_t ticks);
void AdvanceTestClockSeconds(int32_t seconds);
void AdvanceTestClockMicros(int64_t micros);
// To the start of the tick n ticks on, across midnight to the next date.
void AdvanceTestClockTicks(int32_t ticks);
// The test clock stands for the host's two clocks, its steady clock and its wall clock. The
// calls above move both (time passes); these move one:
// - host time passes, and the machine's clock with it at its rate (the waits on host time
//   move the test clock this way);
void AdvanceTestHostMicros(int64_t micros);
// - the host's wall clock is stepped on or back (summer time, NTP, a sysop setting it): the
//   DOS date and time show the step, the tick count and every timer do not;
void StepTestWallClock(int64_t micros);
// - the machine's clock runs rate times as fast as the host's from now on, as with
//   VASKOR_CLOCK_RATE (SetTestClock and a new test clock start at rate 1).
void SetTestClockRate(double rate);
void SetIdleAdvancesTestClock(bool advances);
bool IdleAdvancesTestClock();
// Back to the clock the machine was booted with: the host's, or the description's start and
// rate (VASKOR_CLOCK, VASKOR_CLOCK_RATE).
void UseHostClock();
// Called at every idle wait while a test clock runs, after the clock moved: a test feeds
// keys or changes state at a chosen time. An empty function removes it.
void SetIdleHook(std::function<void()> hook);

}  // namespace platform::host
