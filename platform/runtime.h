// The program run-time: the exit procedure chain, halting with an exit code, and run-time
// errors (division by zero, bad pointer, heap overflow, I/O errors), which the run-time traps
// and turns into a halt with an error address that exit procedures can inspect and clear.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using ExitProcedure = void (*)();

// The head of the exit chain (the run-time's ExitProc). At a halt the run-time calls the head
// procedure repeatedly, taking it out of the chain first, until the chain is empty; each
// procedure puts back the one it replaced when it was installed.
ExitProcedure GetExitProc();
void SetExitProc(ExitProcedure procedure);

// Ends the program: runs the exit chain, restores the host terminal, exits with ExitCode().
[[noreturn]] void Halt(uint8_t exitCode);
// A run-time error: sets the error code and address, then halts with the error code.
[[noreturn]] void RunError(uint8_t errorCode);

uint8_t ExitCode();
void SetExitCode(uint8_t code);

// The pending run-time error: set by RunError or a trap, cleared by an exit procedure that
// has reported it (ClearRunError also sets the exit code to 0).
bool RunErrorPending();
uint8_t RunErrorCode();
uint16_t RunErrorSegment();
uint16_t RunErrorOffset();
void ClearRunError();

// Called once by main before anything else: takes the command line, sets up the local
// console and the traps of the run-time.
void Initialize(int argc, char** argv);
// For the door's check of its set-up (--check) in place of Initialize: the machine booted
// and the command line taken, and nothing else: no console, no line, no traps.
void InitializeForCheck(int argc, char** argv);

// The command line (argument 1 on) and the DOS version.
int ParamCount();
std::string ParamStr(int index);
uint16_t DosVersion();  // major in the low byte, minor in the high byte, as INT 21h 30h

}  // namespace platform
