// Software interrupts of the modelled PC: each platform module registers the functions it
// answers (the FOSSIL on 14h, the EMS manager on 67h, the XMS driver and the time-slice
// release on 2Fh...). Internal to the Linux platform.
#pragma once

#include <cstdint>

#include "platform/cpu.h"

namespace platform::host {

// At boot: the interrupt flag set, every vector empty but the hardware interrupts', which get
// the BIOS's handlers.
void StartCpu();
// Back as the process loaded it: vectors, services, interrupt flag, device poll (the devices
// on the port bus stay plugged in). Registered for power-on; a test calls it alone too.
void ResetCpu();
// At boot: the BIOS data (model byte, configuration table) and the BIOS and multiplex
// interrupt services (registered once).
void StartBiosServices();

// A service answers true when it handled the call; CallInterrupt asks the services of a
// vector in the order they registered until one answers.
using InterruptService = bool (*)(Registers& regs);
void RegisterInterruptService(uint8_t number, InterruptService service);

// Delivers the hardware interrupts that are pending at the interrupt controllers to their
// handlers, when interrupts are enabled and no handler is running. Called at every point
// where the modelled CPU could take an interrupt (after host events ran, on STI, port I/O).
void DeliverPendingInterrupts();

}  // namespace platform::host
