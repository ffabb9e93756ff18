// Hooks for tests: the host put back as a test process finds it when it starts, so that each
// test starts clean whatever ran before it in the same process. Every part of the platform
// goes back to power-on (the modelled PC, DOS, the lines, the terminal, the run time) and the
// machine boots again from the test process's description. The test programs do this before
// every test (tests/support/test_main.cpp). Kit code never includes this header.
#pragma once

namespace platform::host {

namespace test {

// Every part below at power-on, in the order they let go of one another (the COM ports' lines
// and the terminal first, the event loop that watched them after), the process's working
// directory back where it was at the first reset, then a boot from StartDescription.
void ResetHost();

}  // namespace test

// Each part back as the process loaded it, defined with its part.
// The modelled PC (the devices on the port bus stay plugged in; the 8259 pair is reset by
// its own Reset).
void ResetCpu();            // vectors, services, interrupt flag, device poll
void ResetBiosServices();   // to be registered again
void ResetFossilService();  // no INT 14h service, its signature to be written again
void ResetKeyboard();       // shift flags by slot, the Shift hold, the spin watch
void ResetIdle();           // the idle hook and the quick releases after input
void ResetRealMemory();     // the megabyte zeroed
void ResetSpeaker();        // no tone sounding, none counted
void ResetTextScreen();     // 25 blank rows in mode 3
void ResetTickClock();      // the watch on readers spinning on the tick count
// DOS.
void ResetDosHandles();  // every file closed, handles 0-4 the standard devices
void ResetDosExec();     // no child's status kept
void ResetEms();         // no manager, no failures planned
void ResetXms();
// The run time.
void ResetHostEvents();          // no watch, timeout, task or before-poll step
void ResetClock();               // the host's clock, the test clock unset, idle advancing it
void ResetExitChain();           // no exit procedure, exit code 0, Halt ends the process
void ResetRunErrors();           // none pending, the traps taken out
void ResetTerminationSignals();  // none pending, the handlers and the wake pipe gone
void ResetControllingTerminal();
void ResetStartUp();  // no command line
// The terminal.
void ResetStandardOutput();   // nothing written, nothing kept
void ResetSysopNotes();       // no note made, none kept
void ResetTerminalInput();    // not watched, nothing half decoded
void ResetTerminalSession();  // the terminal given back, the console to be started again
void ResetConsoleService();   // not served

}  // namespace platform::host
