// The sysop's terminal as a whole: whether the local screen is drawn there and keys are read
// from it, and its restoration at every end of the program. Internal to the Linux platform.
#pragma once

#include <string>

namespace platform::host {

// Decides once (VASKOR_CONSOLE, whether standard input and output are terminals, whether
// either is the device or open file of a COM port's line) and takes over the terminal: the
// alternate screen, raw keys, the signal handlers that give the terminal back.
void StartConsole();
// StartConsole in two steps: deciding, and serving a console on a socket; then taking the
// terminal over. In between the terminal is still the sysop's shell's, so what the door says
// meanwhile (a line's address while it waits for its caller) is read there.
void PrepareConsole();
void TakeConsoleTerminal();
// True while the local screen is drawn on the host terminal.
bool ConsoleOnTerminal();
// Draws what changed on the screen since the last flush (nothing when headless).
void FlushConsole();
// Gives the terminal back as it was found (main screen, cooked keys, cursor shown). Safe to
// call more than once, and from a signal handler.
void RestoreConsole();
// Hands the terminal to a child program (the sysop's shell) and takes it back afterwards,
// redrawing the whole screen. Meanwhile Ctrl-C and Ctrl-\ at the terminal are the child's:
// they do not end the door.
void SuspendConsole();
void ResumeConsole();
bool ConsoleHandedOver();
// The terminal the screen is drawn on and the one keys are read from, handed over or not, or
// -1 when the console has none (headless): what a child program gets as the console. With a
// client attached to the console served on a socket, both are a pseudo-terminal relayed to
// it, which a child takes as its controlling terminal (ConsoleIsPseudoTerminal).
int ConsoleScreenDescriptor();
int ConsoleKeyboardDescriptor();
bool ConsoleIsPseudoTerminal();
// Standard input or output is a COM port's line: the console runs headless, a child program
// does not get the line, and the standard output texts go to standard error instead of a
// standard output that is the line (nowhere when standard error is the line too).
bool StandardOutputIsLine();
// Writes plain text to the process's standard output (standard error when that is a line,
// nowhere when both are).
void WriteStandardStream(const std::string& text);
// Standard output texts kept while the screen was drawn on the terminal, written out once
// the terminal has been given back, and after them the sysop's notes kept meanwhile.
void EmitPendingStandardOutput();
// The sysop's notes (platform/sysop_notes.h) kept while the screen was drawn on the terminal.
void EmitPendingSysopNotes();

}  // namespace platform::host
