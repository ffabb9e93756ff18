// Keys put into the BIOS keyboard buffer as if typed, from outside the keyboard (a test, the
// terminal decoder's shift states). Internal to the platform.
#pragma once

#include <cstdint>
#include <string>

namespace platform::host {

inline constexpr uint8_t kShiftRight = 0x01, kShiftLeft = 0x02;
// Puts a key into the BIOS keyboard buffer; shiftFlags (kShiftRight, kShiftLeft) show in the
// BIOS shift flags while the key is the one being read. False when the buffer is full.
bool PushKey(uint8_t character, uint8_t scan, uint8_t shiftFlags = 0);
// Bytes as the host terminal would send them (xterm sequences, UTF-8), decoded into keys
// as typed keys are. A lone ESC at the end waits, as a typed one does, for the rest of a
// sequence until the escape time-out.
void FeedTerminalBytes(const std::string& bytes);
// Empties the BIOS keyboard buffer and the shift flags.
void ClearKeyboard();

}  // namespace platform::host
