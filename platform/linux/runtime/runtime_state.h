// The run-time's end of the program, shared by the exit chain, the run-time errors and the
// signal handlers. Internal to the Linux platform.
#pragma once

#include <cstdint>

namespace platform::host {

// True once the program has begun to end (Halt, a trap, the end of main): the end-of-program
// handler then has nothing more to do, and a termination signal nothing to start.
bool ProgramEnding();
void MarkProgramEnding();

// Runs the exit procedures until the chain is empty.
void RunExitChain();
// Puts back what the COM ports' lines changed on host devices and connections that outlive the
// door (a serial device's terminal state, an inherited socket's options): at every end, also
// the ones that skip the exit procedures. Async-signal-safe.
void GiveBackLines();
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

// A termination signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) has come and the program has not
// begun to end.
bool TerminationPending();
// A termination signal has come: the program is ending, or is about to, because of it.
bool EndedBySignal();
// Ends the program through Halt when a termination signal is pending, unless the program is
// already ending or termination is held. The reactor calls it before every poll; a host call
// that can go on for long without the reactor (a file read, the delay loop, an interrupted
// open) calls it too, so one signal ends the program promptly wherever it is.
void EndIfTerminating();
// While a child program runs, the door's memory may be swapped out and its exit procedures
// cannot run: a termination signal does not end the door, the wait for the child ends the
// child instead (TerminationPending tells it to). When the child is gone, the door ends at
// its next reactor pass, by then with its memory back.
void HoldTermination();
void ReleaseTerminationAtNextWait();

// Notes the process's controlling terminal (at start, while there is one) and tells whether a
// COM port's line is that terminal: its hang-up is then the caller's carrier going.
void NoteControllingTerminal();
bool CallerLineIsControllingTerminal();

}  // namespace platform::host
