// Keys read from the sysop's terminal into the BIOS keyboard buffer. Internal to the platform.
#pragma once

namespace platform::host {

// Watches fd (standard input, already in raw mode) for keys.
void StartTerminalInput(int fd);
void StopTerminalInput();
// While paused, nothing is read (a child program owns the terminal).
void PauseTerminalInput(bool paused);

}  // namespace platform::host
