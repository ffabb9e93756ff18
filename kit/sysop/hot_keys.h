// The sysop's hot keys: every key typed on the local keyboard is offered here first by the
// key reader; a hot key is acted on and swallowed, any other key goes on to the door.
#pragma once

#include <cstdint>

namespace vaskor {

extern bool TallScreen;  // the local screen is in its 43/50-line mode

// True when the key was a hot key and has been acted on. Chat overwrites the key with the
// keys it reads.
bool HandleSysopKey(uint8_t& key);
// Switches the local screen between 25 rows and 43/50 rows (EGA/VGA only).
void ToggleScreenLines();
// As the program loaded them (for tests that start clean): the 25-row mode noted, the line
// noise not yet seeded.
void ResetScreenLines();
void ResetLineNoise();

}  // namespace vaskor
