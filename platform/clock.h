// Time as a PC keeps it: the BIOS day tick count (1675/92 ticks per second since midnight,
// wrapping at 1573040) and the DOS date and time, all derived from the host's local time of
// day. Tests replace the source (platform/linux/testing/test_hooks.h).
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

}  // namespace platform
