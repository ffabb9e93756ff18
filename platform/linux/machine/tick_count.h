// The BIOS day tick count at 0040:006C, as the PC's timer interrupt keeps it. The tick clock is
// its one writer: each new count it publishes raises the CPU's tick pin, at which the devices
// take their timed look (a DTR drop held long enough, a serial device's status lines).
// Internal to the platform.
#pragma once

#include <cstdint>

namespace platform::host {

// Writes the count; a count other than the one there raises the pin.
void PublishTicks(uint32_t ticks);
// The count as last published (read without holding the caller, as a device reads it).
uint32_t PublishedTicks();

}  // namespace platform::host
