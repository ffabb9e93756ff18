// Starting the serial library: each of its modules once, in the order they depend on each
// other. The kit's start-up, the serial library's tests and its benchmarks all start it here.
#pragma once

namespace vaskor {

// The registry empty (and CloseAllPorts an exit step), both drivers ready with the UART
// driver installed, the timers uncalibrated.
void InitSerialLibrary();
// Every module of the serial library as the program loaded it, before InitSerialLibrary: for
// tests that start clean.
void ResetSerialLibrary();

}  // namespace vaskor
