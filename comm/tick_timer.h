// Timers on the PC's timer tick (1675/92 ticks a second, wrapping at midnight after
// 1573040 ticks), tick/second conversions, a tick wait and a millisecond wait on the host's
// steady clock.
#pragma once

#include <cstdint>

namespace vaskor {

inline constexpr int32_t kTicksPerDay = 1573040;

struct TickTimer {
  int32_t Start = 0, Expiry = 0;
};

void StartTimer(TickTimer& timer, int32_t ticks);
void StartTimerSecs(TickTimer& timer, int32_t secs);
bool TimerExpired(const TickTimer& timer);
int32_t ElapsedTicks(const TickTimer& timer);
int32_t ElapsedSecs(const TickTimer& timer);
void DelayTicks(int32_t ticks);
// Waits ms milliseconds of host time, sleeping meanwhile (whatever rate the machine's clock
// runs at); it ends early if the byte it watches in the BIOS data area changes.
void DelayMs(uint16_t ms);
int32_t TicksToSecs(int32_t ticks);
int32_t SecsToTicks(int32_t secs);
void InitTimers();

}  // namespace vaskor
