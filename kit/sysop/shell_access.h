// The sysop's DOS shell: the port put aside, the swap engine run, the port taken back.
#pragma once

#include <cstdint>
#include <string>

namespace vaskor {

struct UartState;

// The port's registers and vector, kept while a shell runs.
extern UartState ShellPortState;

// Runs the command through the command processor ("/C command"), or an interactive command
// processor when it is empty, with the door swapped out; the swap engine's result word.
uint16_t RunShell(const std::string& command);
void SuspendPort();
void ResumePort();
// Alt+J: the caller is told, the sysop gets a shell, the caller is welcomed back.
void JumpToDos();
// No port state kept, as the program loaded it (for tests that start clean).
void ResetShellAccess();

}  // namespace vaskor
