// The local ANSI emulator: interprets the ANSI X3.64 sequences of the text sent to the caller
// and drives the local text console with them, so the sysop sees the caller's screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace vaskor {

// Feeds every character of the text to EmulatorFeed, first to last.
void LocalWrite(std::string_view text);
// One character through the emulator's state machine.
void EmulatorFeed(uint8_t ch);
// Forgets the sequence being read (not the SGR modes or the saved cursor position).
void EmulatorReset();
// The whole state as the program loaded it, SGR modes and saved cursor position too (for
// tests that start clean).
void ResetEmulatorState();
// Two falling tones on the PC speaker.
void LocalBeep();

}  // namespace vaskor
