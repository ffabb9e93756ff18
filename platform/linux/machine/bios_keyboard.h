// The BIOS keyboard buffer as the keyboard interrupt fills it. Internal to the platform.
#pragma once

#include <cstdint>

namespace platform::host {

// Puts a key word at the buffer's tail, with the shift flags it was typed with. False when
// the buffer is full (15 keys).
bool PutBiosKey(uint16_t word, uint8_t shift);
int BiosKeyRoom();
// Called when keys may have been taken out (to refill from the terminal).
void SetKeyRoomListener(void (*listener)());

}  // namespace platform::host
