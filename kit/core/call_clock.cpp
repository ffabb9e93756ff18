#include "kit/core/call_clock.h"

#include "comm/tick_timer.h"

namespace vaskor {

namespace {

constexpr int64_t kHundredthsPerMinute = 6000;
// 1675/92 ticks a second: a tick lasts 9200/1675 hundredths.
constexpr int64_t kHundredthsPerTickNumerator = 9200;
constexpr int64_t kHundredthsPerTickDenominator = 1675;

struct CallClockState {
  bool running = false;
  int32_t startMinuteOfDay = 0;
  int32_t startHundredthsInMinute = 0;  // how far into its minute the start was
  TickTimer sinceStart;
  // The tick timer measures at most a day: the days it has wrapped are counted here, each
  // time the elapsed ticks are seen to go back.
  int32_t lastElapsed = 0;
  int64_t wholeDays = 0;
};

CallClockState call_clock;

int64_t ElapsedTicksSinceStart() {
  const int32_t elapsed = ElapsedTicks(call_clock.sinceStart);
  if (elapsed < call_clock.lastElapsed) ++call_clock.wholeDays;
  call_clock.lastElapsed = elapsed;
  return call_clock.wholeDays * kTicksPerDay + elapsed;
}

}  // namespace

void StartCallClock(const platform::DosTime& atLoad) {
  call_clock = CallClockState{};
  call_clock.running = true;
  call_clock.startMinuteOfDay = atLoad.hour * 60 + atLoad.minute;
  call_clock.startHundredthsInMinute = atLoad.second * 100 + atLoad.hundredths;
  StartTimer(call_clock.sinceStart, 0);
}

void StopCallClock() {
  call_clock.running = false;
}

void ResetCallClock() {
  call_clock = CallClockState{};
}

bool CallClockRunning() {
  return call_clock.running;
}

int32_t CallClockMinute() {
  const int64_t elapsed =
      ElapsedTicksSinceStart() * kHundredthsPerTickNumerator / kHundredthsPerTickDenominator;
  const int64_t turned = (call_clock.startHundredthsInMinute + elapsed) / kHundredthsPerMinute;
  return call_clock.startMinuteOfDay + static_cast<int32_t>(turned);
}

}  // namespace vaskor
