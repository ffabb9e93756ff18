// Timers on the BIOS day tick count, and the millisecond wait on the host's clock.
#include "comm/tick_timer.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/memory.h"

namespace vaskor {

namespace {

// 1675/92 ticks a second.
constexpr int32_t kTicksNumerator = 1675;
constexpr int32_t kSecsNumerator = 92;

// The first byte of the BIOS data area, which does not change: the byte the delay watches.
constexpr uint16_t kSteadyByte = 0x0000;

// A delay sleeps in slices no longer than this, looking at its watched byte between them.
// A counted loop can be neither accurate on a loaded host (a calibration over a hundredth
// goes wrong by half) nor cheap (it holds a core for the whole wait); a wait on the host's
// steady clock is both, and this many wake-ups a second cost next to nothing.
constexpr uint32_t kDelaySliceMicros = 2000;
constexpr uint64_t kMicrosPerMs = 1000;

int32_t Now() {
  return static_cast<int32_t>(platform::ReadTickCount());
}

}  // namespace

void StartTimer(TickTimer& timer, int32_t ticks) {
  if (ticks > kTicksPerDay) ticks = kTicksPerDay;
  timer.Start = Now();
  timer.Expiry = timer.Start + ticks;
}

void StartTimerSecs(TickTimer& timer, int32_t secs) {
  StartTimer(timer, SecsToTicks(secs));
}

bool TimerExpired(const TickTimer& timer) {
  const int32_t now = Now();
  if (now > timer.Expiry) return true;
  if (now >= timer.Start) return false;
  return now + kTicksPerDay > timer.Expiry;  // midnight has passed since arming
}

int32_t ElapsedTicks(const TickTimer& timer) {
  const int32_t now = Now();
  return now >= timer.Start ? now - timer.Start : kTicksPerDay - timer.Start + now;
}

int32_t ElapsedSecs(const TickTimer& timer) {
  return TicksToSecs(ElapsedTicks(timer));
}

void DelayTicks(int32_t ticks) {
  if (ticks <= 0) return;
  TickTimer timer;
  StartTimer(timer, ticks);
  while (!TimerExpired(timer)) {
  }
}

int32_t TicksToSecs(int32_t ticks) {
  return ((ticks + 9) * kSecsNumerator) / kTicksNumerator;
}
int32_t SecsToTicks(int32_t secs) {
  return (secs * kTicksNumerator) / kSecsNumerator;
}

void DelayMs(uint16_t ms) {
  if (ms == 0) return;
  const uint64_t end = platform::ReadHostMicroseconds() + ms * kMicrosPerMs;
  const uint8_t remembered = platform::PeekByte(platform::kBiosDataSegment, kSteadyByte);
  for (;;) {
    const uint64_t now = platform::ReadHostMicroseconds();
    if (now >= end) return;
    if (platform::PeekByte(platform::kBiosDataSegment, kSteadyByte) != remembered) return;
    platform::WaitHostMicroseconds(
        static_cast<uint32_t>(std::min<uint64_t>(end - now, kDelaySliceMicros)));
  }
}

// Nothing to set up: the tick count is the platform's, and the delay needs no calibration.
void InitTimers() {}

}  // namespace vaskor
