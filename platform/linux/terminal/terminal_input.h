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
// while paused or the BIOS buffer is full), and feeding them one key at a time: the bytes from
// next up to end are fed until one completes a key (true), or all of them are (false: none
// did), next moved past those fed.
int TerminalKeyRoom();
bool FeedTerminalKey(const uint8_t*& next, const uint8_t* end);

}  // namespace platform::host
