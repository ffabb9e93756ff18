// The host's local time as the modelled PC's clock sees it: local civil time of day and
// date, from the host clock, from a start time and rate the machine's description gives
// (VASKOR_CLOCK, VASKOR_CLOCK_RATE), or from a test's replaced clock. Internal to the Linux
// platform.
#pragma once

#include <cstdint>

namespace platform::host {

inline constexpr int64_t kMicrosPerSecond = 1'000'000;
inline constexpr int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

// Starts the clock as the booted description says: from its start, at its rate, or the
// host's time when it gives neither.
void StartClock();

// The machine's clock, which the BIOS tick count and every wait follow, in local
// microseconds since 1970-01-01 00:00: the local time when the clock was first read, carried
// on by the host's steady clock (at the clock's rate), so that a step of the host's clock
// moves no timer. It passes midnight when a day has gone by since, whatever the host's clock
// says then.
int64_t LocalMicrosNow();

// The host's local civil time (what the DOS date and time show), in the same units: with the
// host's clock, its wall clock now, steps and all; with a given start and rate, the machine's
// clock.
int64_t CivilMicrosNow();

// The host's steady clock in microseconds, from an arbitrary origin (the test clock's own).
int64_t HostSteadyMicros();

// Host microseconds until the clock shows localTarget (scaled by the clock rate); 0 when it
// already does or when a test clock runs (a test clock never waits for real).
int64_t HostMicrosUntil(int64_t localTarget);

bool TestClockActive();

// Host microseconds one tick of the clock lasts (about 54925 / rate).
int64_t HostMicrosPerTick();

// The proleptic Gregorian calendar: days since 1970-01-01 and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

// The BIOS day tick count for a time of day, and the first microsecond of a tick.
uint32_t TickOfDay(int64_t microsOfDay);
int64_t TickStartMicros(uint32_t tick);

// Parses "YYYY-MM-DDTHH:MM:SS" (a space may stand for the T) into local microseconds.
bool ParseLocalTime(const char* text, int64_t& micros);

}  // namespace platform::host
