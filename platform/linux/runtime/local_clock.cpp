// The clock sources: the host's local time, a start and rate the machine's description
// gives, or a test clock that only moves when the test (or an idle wait) moves it.
#include "platform/linux/runtime/local_clock.h"

#include <time.h>

#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "platform/linux/boot/machine_description.h"
#include "platform/linux/runtime/host_time.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/runtime/test_clock.h"

namespace platform::host {
namespace {

enum class Source { kHost, kScaled, kTest };

struct ClockState {
  Source source = Source::kHost;
  int64_t scaledStart = 0;   // local micros at scaledOrigin
  int64_t scaledOrigin = 0;  // host monotonic micros when the scaled clock started
  double rate = 1.0;
  bool idleAdvances = true;
};

ClockState clock_state;

// The machine's clock on the host: the local time when it was first read, carried on by the
// host's steady clock, so that a step of the host's clock (summer time, NTP, the sysop
// setting it) moves no tick and no timer. Taken once: a later step must not move it either.
struct SteadyAnchor {
  bool taken = false;
  int64_t local = 0;
  int64_t steady = 0;
};
SteadyAnchor host_anchor;

// The test clock stands for the host's two clocks: a steady clock of its own, moved only by
// the tests and by idle waits, with the machine's clock on it (a start, at a rate), and a wall
// clock that a test may step away from the machine's, as a host's clock is stepped.
struct TestClock {
  int64_t steady = 0;
  int64_t start = 0;   // the machine's local micros at origin
  int64_t origin = 0;  // steady micros then
  double rate = 1.0;
  int64_t wallStep = 0;  // the wall clock less the machine's
};
TestClock test_clock;

int64_t HostLocalMicros() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &local);
  int64_t days = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  int64_t secondOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return days * kMicrosPerDay + secondOfDay * kMicrosPerSecond + ts.tv_nsec / 1000;
}

int64_t OnAnchor(int64_t start, int64_t origin, double rate, int64_t steady) {
  const int64_t elapsed = steady - origin;
  if (rate == 1.0) return start + elapsed;  // exact, as a test clock must be
  return start + static_cast<int64_t>(static_cast<double>(elapsed) * rate);
}

int64_t HostMachineMicros() {
  if (!host_anchor.taken) host_anchor = SteadyAnchor{true, HostLocalMicros(), MonotonicMicros()};
  return OnAnchor(host_anchor.local, host_anchor.steady, 1.0, MonotonicMicros());
}

int64_t TestMachineMicros() {
  return OnAnchor(test_clock.start, test_clock.origin, test_clock.rate, test_clock.steady);
}

}  // namespace

int64_t DaysFromCivil(int year, int month, int day) {
  // Howard Hinnant's days_from_civil.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// 1675/92 ticks per second. A day holds 86400 * 1675 / 92 = 1573043.5 such ticks but the
// BIOS count returns to 0 at 1573040, so the last fifth of a second before midnight stays on
// the final tick.
uint32_t TickOfDay(int64_t microsOfDay) {
  int64_t tick = microsOfDay * 1675 / (92 * kMicrosPerSecond);
  if (tick >= kTicksPerDay) tick = kTicksPerDay - 1;
  return static_cast<uint32_t>(tick);
}

int64_t TickStartMicros(uint32_t tick) {
  if (tick >= static_cast<uint32_t>(kTicksPerDay)) return kMicrosPerDay;
  const int64_t scaled = int64_t{tick} * 92 * kMicrosPerSecond;
  return (scaled + 1674) / 1675;
}

bool ParseLocalTime(const char* text, int64_t& micros) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char separator = 0;
  int used = 0;
  if (std::sscanf(text, "%d-%d-%d%c%d:%d:%d%n", &year, &month, &day, &separator, &hour, &minute,
                  &second, &used) != 7 ||
      text[used] != 0 || (separator != 'T' && separator != ' ')) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 ||
      hour < 0 || minute < 0 || second < 0) {
    return false;
  }
  micros = DaysFromCivil(year, month, day) * kMicrosPerDay +
           int64_t{hour * 3600 + minute * 60 + second} * kMicrosPerSecond;
  return true;
}

void StartClock() {
  const ClockDescription& clock = BootedDescription().clock;
  if (!clock.start && clock.rate == 1.0) {
    clock_state.source = Source::kHost;
    return;
  }
  clock_state.source = Source::kScaled;
  clock_state.scaledStart = clock.start ? *clock.start : HostLocalMicros();
  clock_state.scaledOrigin = MonotonicMicros();
  clock_state.rate = clock.rate;
}

int64_t LocalMicrosNow() {
  switch (clock_state.source) {
    case Source::kTest:
      return TestMachineMicros();
    case Source::kScaled: {
      const double elapsed = static_cast<double>(MonotonicMicros() - clock_state.scaledOrigin);
      return clock_state.scaledStart + static_cast<int64_t>(elapsed * clock_state.rate);
    }
    default:
      return HostMachineMicros();
  }
}

int64_t CivilMicrosNow() {
  switch (clock_state.source) {
    case Source::kTest:
      return TestMachineMicros() + test_clock.wallStep;
    case Source::kHost:
      return HostLocalMicros();
    default:
      return LocalMicrosNow();  // the clock given is the door's local time
  }
}

int64_t HostSteadyMicros() {
  return clock_state.source == Source::kTest ? test_clock.steady : MonotonicMicros();
}

int64_t HostMicrosUntil(int64_t localTarget) {
  const int64_t now = LocalMicrosNow();
  if (clock_state.source == Source::kTest || localTarget <= now) return 0;
  const double rate = clock_state.source == Source::kScaled ? clock_state.rate : 1.0;
  return static_cast<int64_t>(static_cast<double>(localTarget - now) / rate) + 1;
}

int64_t HostMicrosPerTick() {
  const double rate = clock_state.source == Source::kScaled ? clock_state.rate : 1.0;
  return static_cast<int64_t>(92.0 * kMicrosPerSecond / 1675.0 / rate) + 1;
}

bool TestClockActive() {
  return clock_state.source == Source::kTest;
}

// Test hooks.

namespace {

void EnsureTestClock() {
  if (!TestClockActive()) SetTestClock(2026, 12, 23, 12, 0, 0);
}

// The machine's clock shows target from now on: the test's steady clock moves on by the time
// that takes at the clock's rate (or not at all, when the machine's clock is set back).
void MoveTestMachineTo(int64_t target) {
  const int64_t now = TestMachineMicros();
  if (target > now) {
    const double host = std::ceil(static_cast<double>(target - now) / test_clock.rate);
    test_clock.steady += test_clock.rate == 1.0 ? target - now : static_cast<int64_t>(host);
  }
  test_clock.start = target;
  test_clock.origin = test_clock.steady;
}

int64_t TestDayStart() {
  return TestMachineMicros() / kMicrosPerDay * kMicrosPerDay;
}

}  // namespace

void SetTestClock(int year, int month, int day, int hour, int minute, int second, int hundredths) {
  clock_state.source = Source::kTest;
  test_clock.start = DaysFromCivil(year, month, day) * kMicrosPerDay +
                     int64_t{hour * 3600 + minute * 60 + second} * kMicrosPerSecond +
                     hundredths * 10'000;
  test_clock.origin = test_clock.steady;
  test_clock.rate = 1.0;
  test_clock.wallStep = 0;
}

void SetTestTickCount(uint32_t ticks) {
  EnsureTestClock();
  if (ticks >= static_cast<uint32_t>(kTicksPerDay)) ticks = kTicksPerDay - 1;
  test_clock.start = TestDayStart() + TickStartMicros(ticks);
  test_clock.origin = test_clock.steady;
  test_clock.wallStep = 0;
}

void AdvanceTestClockMicros(int64_t micros) {
  EnsureTestClock();
  MoveTestMachineTo(TestMachineMicros() + micros);
}

void AdvanceTestClockSeconds(int32_t seconds) {
  AdvanceTestClockMicros(int64_t{seconds} * kMicrosPerSecond);
}

// Moves to the first microsecond of the tick n ticks on; past the day's last tick the count
// goes on from 0 of the next day, as the BIOS count does at midnight.
void AdvanceTestClockTicks(int32_t ticks) {
  EnsureTestClock();
  int64_t day = TestMachineMicros() / kMicrosPerDay;
  int64_t tick = TickOfDay(TestMachineMicros() % kMicrosPerDay) + int64_t{ticks};
  while (tick >= kTicksPerDay) {
    tick -= kTicksPerDay;
    ++day;
  }
  while (tick < 0) {
    tick += kTicksPerDay;
    --day;
  }
  MoveTestMachineTo(day * kMicrosPerDay + TickStartMicros(static_cast<uint32_t>(tick)));
}

void AdvanceTestHostMicros(int64_t micros) {
  EnsureTestClock();
  test_clock.steady += micros;
}

void StepTestWallClock(int64_t micros) {
  EnsureTestClock();
  test_clock.wallStep += micros;
}

void SetTestClockRate(double rate) {
  EnsureTestClock();
  test_clock.start = TestMachineMicros();
  test_clock.origin = test_clock.steady;
  test_clock.rate = rate > 0 ? rate : 1.0;
}

void UseHostClock() {
  StartClock();
}

void ResetClock() {
  clock_state = ClockState{};
  host_anchor = SteadyAnchor{};
  test_clock = TestClock{};
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetClock};

void SetIdleAdvancesTestClock(bool advances) {
  clock_state.idleAdvances = advances;
}
bool IdleAdvancesTestClock() {
  return clock_state.idleAdvances;
}

}  // namespace platform::host
