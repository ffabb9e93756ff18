// The program's standard output (the run-time's Output file). Text written here appears at
// the local screen's cursor like any console write, and it also reaches the process's
// standard output as plain text: at once when the screen is not drawn on a terminal, and
// after the terminal is restored when it is, so the sysop or the BBS can read it.
#pragma once

#include <string>

namespace platform {

void WriteStandardOutput(const std::string& text);

}  // namespace platform
