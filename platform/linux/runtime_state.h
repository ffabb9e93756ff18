// The run-time's end of the program, shared by the exit chain, the run-time errors and the
// signal handlers. Internal to the Linux platform.
#pragma once

#include <cstdint>

namespace platform::host {

// True once the program has begun to end (Halt, a trap, the end of main): the end-of-program
// handler then has nothing more to do.
bool ProgramEnding();
void MarkProgramEnding();

// Runs the exit procedures until the chain is empty.
void RunExitChain();
// "Runtime error N at SSSS:OOOO." on standard output when an error is still pending.
void ReportPendingRunError();
// Gives the terminal back, writes the standard output texts kept meanwhile and exits.
[[noreturn]] void FinishProcess(uint8_t exitCode);
// Records a run-time error at a code address of this program.
void SetRunError(uint8_t code, uintptr_t codeAddress);
// The end of the program after a trap, on the signal stack: no exception may leave it.
[[noreturn]] void HaltFromTrap(uint8_t code);

void InstallTraps();
void InstallTerminationSignals();
// BIOS data (model byte, configuration table) and the BIOS and multiplex interrupt services.
void EnsureBiosServices();

}  // namespace platform::host
