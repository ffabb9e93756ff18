// Keys read from the sysop's terminal into the BIOS keyboard buffer. Internal to the platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::host {

// Watches fd (standard input, already in raw mode) for keys.
void StartTerminalInput(int fd);
void StopTerminalInput();
// While paused, nothing is read (a child program owns the terminal).
void PauseTerminalInput(bool paused);

// Keys from a terminal elsewhere (the console a sysop attaches over a socket), decoded as the
// terminal's own: how many bytes may be fed now without a decoded key having nowhere to go (0
// while paused or the BIOS buffer is full), and feeding them.
int TerminalKeyRoom();
void FeedTerminalKeys(const uint8_t* bytes, std::size_t count);

}  // namespace platform::host
