// Time as a PC keeps it: the BIOS day tick count (1675/92 ticks per second since midnight,
// wrapping at 1573040), which starts at the host's local time of day and then follows the
// host's steady clock, so a step of the host's clock moves no timer; the DOS date and time,
// which show the host's local time; and the host's own time for waits about the host. Tests
// replace the sources (platform/linux/runtime/test_clock.h).
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int32_t kTicksPerDay = 1573040;

// The day tick count at 0040:006C. Reading it does not block; a reader that spins on an
// unchanged value may be held until the next tick or host input (that is all a spin on a PC
// could wait for), so polling loops cost no host CPU.
uint32_t ReadTickCount();

struct DosTime {
  uint8_t hour, minute, second, hundredths;
};
struct DosDate {
  uint16_t year;
  uint8_t month, day, dayOfWeek;  // day of week 0 = Sunday
};
DosTime GetDosTime();  // INT 21h 2Ch
DosDate GetDosDate();  // INT 21h 2Ah

// Host time, apart from the machine's clock (which may start at another time and run at
// another rate): the host's steady clock in microseconds from an arbitrary origin. Waits
// that are about the host itself, such as the rest of an escape sequence on a caller's line
// or a delay the sysop hears, are measured on it, so they last as long whatever rate the
// machine's clock runs at.
uint64_t ReadHostMicroseconds();

// Waits at most micros of host time, in the host's event loop: what arrives meanwhile (a
// key, a caller's byte, room on the line) is taken in and the wait ends early; a termination
// signal ends the program from here. It costs no host CPU while it waits, and it may end
// before micros for no reason, so a caller waits to a deadline of its own in a loop.
void WaitHostMicroseconds(uint32_t micros);

}  // namespace platform
