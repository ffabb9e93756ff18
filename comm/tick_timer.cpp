// Timers on the BIOS day tick count, and the calibrated millisecond busy wait.
#include "comm/tick_timer.h"

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/memory.h"

namespace vaskor {

uint32_t LoopsPerMs = 0;

namespace {

// 1675/92 ticks a second.
constexpr int32_t kTicksNumerator = 1675;
constexpr int32_t kSecsNumerator = 92;

// The low byte of the day tick count, and a byte of the BIOS data area that never changes
// (the delay loop watches it when only the pass count must decide).
constexpr uint16_t kTickLowByte = platform::kBiosTickCount;
constexpr uint16_t kSteadyByte = 0x0000;

constexpr uint32_t kCalibrationStart = 0xFFFFFFE4;
constexpr uint32_t kMsPerTick = 55;

// A pass count that no real tick can reach on today's hosts; it only matters when the
// clock does not move at all (a stopped clock), so that calibration still ends.
constexpr uint32_t kCalibrationChunk = 1u << 16;
constexpr uint32_t kCalibrationLimit = 1u << 28;

bool calibrated = false;

int32_t Now() {
  return static_cast<int32_t>(platform::ReadTickCount());
}

// The delay loop: one decrement and one look at the watched byte per pass. Ends when the
// counter passes below zero (answering FFFFFFFFh) or when the byte changes; answers what is
// left of the counter.
uint32_t DelayLoop(uint32_t counter, uint16_t watchedOffset) {
  const uint8_t remembered = platform::PeekByte(platform::kBiosDataSegment, watchedOffset);
  while (counter-- != 0) {
    if (platform::PeekByte(platform::kBiosDataSegment, watchedOffset) != remembered) break;
  }
  return counter;
}

// Passes until the tick count moves on. The loop runs in chunks watching the tick byte, with
// a read of the tick count between chunks, so that a tick source which only moves when it is
// read is seen too; a pass costs what a DelayMs pass costs.
uint32_t PassesToNextTick() {
  const int32_t start = Now();
  uint32_t passes = 0;
  while (passes < kCalibrationLimit) {
    const uint32_t left = DelayLoop(kCalibrationChunk - 1, kTickLowByte);
    passes += (kCalibrationChunk - 1) - left;
    if (Now() != start) break;
  }
  return passes;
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

// Counts the passes of one whole tick, from the start of a fresh one. That costs one to two
// ticks, so start-up leaves it to the first DelayMs (see InitTimers).
void CalibrateDelay() {
  platform::EnableInterrupts();  // the tick must advance
  PassesToNextTick();            // to the start of a fresh tick
  const uint32_t passes = PassesToNextTick();
  // As the one's complement of what the loop leaves of FFFFFFE4h: passes + 27.
  LoopsPerMs = (passes + (~kCalibrationStart)) / kMsPerTick;
  if (LoopsPerMs == 0) LoopsPerMs = 1;
  calibrated = true;
}

void DelayMs(uint16_t ms) {
  if (ms == 0) return;
  if (!calibrated) CalibrateDelay();
  for (uint16_t i = 0; i < ms; ++i) DelayLoop(LoopsPerMs, kSteadyByte);
}

// Calibration waits for the timer tick, one to two ticks, and start-up must not wait that
// long: it is done at the first DelayMs instead, which then lasts that much longer once.
void InitTimers() {
  calibrated = false;
}

}  // namespace vaskor
