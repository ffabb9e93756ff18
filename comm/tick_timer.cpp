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

// The first byte of the BIOS data area, which does not change.
constexpr uint16_t kSteadyByte = 0x0000;

// Calibration looks at the DOS time's hundredths between runs of the loop: two of their
// steps measure 10 ms, where the tick count would keep start-up waiting one to two ticks.
constexpr uint32_t kMsPerHundredth = 10;
constexpr uint32_t kCalibrationChunk = 1u << 14;
// A clock that has not moved after this many passes (several milliseconds on any host) is
// standing still, as a test's clock does; the delay then gets a nominal count.
constexpr uint32_t kStillClockLimit = 1u << 23;
constexpr uint32_t kStillClockLoopsPerMs = 1000;

bool calibrated = false;

int32_t Now() {
  return static_cast<int32_t>(platform::ReadTickCount());
}

// The delay loop: one decrement and one look at the watched byte per pass, until the
// counter passes below zero or the byte changes. The byte watched never changes, so the
// pass count alone decides.
void DelayLoop(uint32_t counter) {
  const uint8_t remembered = platform::PeekByte(platform::kBiosDataSegment, kSteadyByte);
  while (counter-- != 0) {
    if (platform::PeekByte(platform::kBiosDataSegment, kSteadyByte) != remembered) break;
  }
}

uint8_t Hundredths() {
  return platform::GetDosTime().hundredths;
}

// Passes of the delay loop, as DelayMs runs it, until the hundredths move on; 0 when they
// do not.
uint32_t PassesToNextHundredth() {
  const uint8_t start = Hundredths();
  for (uint32_t passes = 0; passes < kStillClockLimit;) {
    DelayLoop(kCalibrationChunk);
    passes += kCalibrationChunk;
    if (Hundredths() != start) return passes;
  }
  return 0;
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

// From the start of a fresh hundredth, the passes of one whole hundredth. LoopsPerMs is 32
// bits wide: a fast host runs far more than 65535 passes a millisecond.
void CalibrateDelay() {
  platform::EnableInterrupts();  // the clock must advance
  uint32_t passes = PassesToNextHundredth();
  if (passes != 0) passes = PassesToNextHundredth();
  LoopsPerMs = passes != 0 ? passes / kMsPerHundredth : kStillClockLoopsPerMs;
  if (LoopsPerMs == 0) LoopsPerMs = 1;
  calibrated = true;
}

void DelayMs(uint16_t ms) {
  if (ms == 0) return;
  if (!calibrated) CalibrateDelay();
  for (uint16_t i = 0; i < ms; ++i) DelayLoop(LoopsPerMs);
}

// Calibration costs up to 20 ms, which start-up need not spend: the first DelayMs does it,
// and lasts that much longer once.
void InitTimers() {
  calibrated = false;
}

}  // namespace vaskor
