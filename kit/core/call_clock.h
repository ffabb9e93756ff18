// The call clock: the local clock's minute, counted from the time of day at which the
// door-information record was loaded and carried on by the timer tick. The tick follows the
// host's steady clock, so a step of the host's clock (summer time, NTP, a sysop setting it)
// moves the minutes used not at all, and midnight does not take them back a day: a call from
// 22:50 with 90 minutes ends at 00:20 and one never gains a day. Minutes turn where the local
// clock's minutes turn, as counted from the clock read at load.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace vaskor {

// Starts the clock at the local time read at load (the time the call's start is taken from).
void StartCallClock(const platform::DosTime& atLoad);
// No record was loaded: there is no call to count from.
void StopCallClock();
bool CallClockRunning();
// As the program loaded it: not running, nothing counted (for tests that start clean).
void ResetCallClock();

// The minute of the local clock now, counted from the midnight before the start: 1445 at
// 00:05 after a start on the evening before. Only while the clock runs.
int32_t CallClockMinute();

}  // namespace vaskor
