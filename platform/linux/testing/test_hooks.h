// Hooks for tests of the kit and the platform: a replaced clock, a Halt that throws instead
// of ending the process, keys put into the BIOS keyboard buffer, and the local screen and
// standard output read back as text. Kit code never includes this header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::host {

// --- The clock -------------------------------------------------------------------------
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

// --- Halt ------------------------------------------------------------------------------
// With ThrowOnHalt(true), Halt (and RunError) run the exit chain, then throw HaltCalled with
// the exit code instead of ending the process.
struct HaltCalled {
  uint8_t code;
};
void ThrowOnHalt(bool enable);
// Forgets a termination signal that has come (its Halt threw), so the next test starts clean.
void ForgetTermination();

// --- The keyboard ----------------------------------------------------------------------
inline constexpr uint8_t kShiftRight = 0x01, kShiftLeft = 0x02;
// Puts a key into the BIOS keyboard buffer; shiftFlags (kShiftRight, kShiftLeft) show in the
// BIOS shift flags while the key is the one being read. False when the buffer is full.
bool PushKey(uint8_t character, uint8_t scan, uint8_t shiftFlags = 0);
// Bytes as the host terminal would send them (xterm sequences, UTF-8), decoded into keys
// as typed keys are. A lone ESC at the end waits, as a typed one does, for the rest of a
// sequence until the escape time-out.
void FeedTerminalBytes(const std::string& bytes);
// Empties the BIOS keyboard buffer and the shift flags.
void ClearKeyboard();

// --- The screen and standard output ----------------------------------------------------
// One row of the screen (1-based) as its CP437 characters, trailing blanks removed.
std::string ScreenLine(uint8_t row);
// All rows joined by "\n", trailing blanks of each row and trailing empty rows removed.
std::string ScreenText();
uint8_t ScreenAttribute(uint8_t column, uint8_t row);
// Whole-screen cursor position, 1-based.
uint8_t CursorColumn();
uint8_t CursorRow();
bool CursorVisible();
// Everything written with WriteStandardOutput so far (CP437 bytes as written).
std::string StandardOutputText();
// Number of tones the speaker started (Sound after silence), bells or not.
int BellCount();

}  // namespace platform::host
