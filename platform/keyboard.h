// The BIOS keyboard (INT 16h). Keys typed at the host terminal fill the BIOS keyboard buffer
// (0040:001E, head and tail at 001A/001C) as (character, scan code) words; the shift flags
// byte at 0040:0017 reflects Shift for the key being read.
#pragma once

#include <cstdint>

namespace platform {

// INT 16h AH=01h: a key is waiting.
bool KeyWaiting();
// INT 16h AH=00h: the next key, AL character and AH scan code (AL 0 for an extended key).
// Blocks on host input while the buffer is empty.
uint16_t ReadKeyWord();

}  // namespace platform
