// Building the modelled PC from its description, once at start-up (a test may boot again
// with a description of its own). Internal to the Linux platform.
#pragma once

#include <string>

#include "platform/linux/boot/machine_description.h"

namespace platform::host {

// Boots the machine from description: the clock, the drives, COMSPEC settled, the CPU with
// the BIOS's vectors and services, the FOSSIL when asked for, the DOS memory with the
// environment block, the heap and the memory managers. Every COM port is left unwired
// (ConnectComPorts wires them); whatever an earlier boot set up is gone, the kit's memory
// with it.
void BootMachine(MachineDescription description);

// Opens the line of each COM port the booted description wires and wires the port to it.
// Lines that wait for their caller (listen, pty) wait here. A line that cannot be opened
// leaves its port unwired, with a line on standard error naming the port's variable.
void ConnectComPorts();
// Why COM port com's line could not be opened ("" when it was, or was never tried).
const std::string& ComLineError(int com);
// For the door's check, which opens no line: why the line would not open.
void NoteComLineError(int com, const std::string& error);

}  // namespace platform::host
