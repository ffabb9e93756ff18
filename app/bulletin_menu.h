// Quendril, the bulletin-menu door: an intro screen, then a menu of up to ten bulletins
// until the caller presses Esc.
#pragma once

#include <cstdint>
#include <string>

namespace quendril {

inline constexpr const char* kConfigFileName = ".\\QUENDRIL.CFG";
inline constexpr uint8_t kExitNoConfig = 1;

extern bool Done;
extern uint8_t LastKey;

// The screen file of bulletin n (1 to 10).
std::string BulletinFileName(int n);
// The bulletin a key asks for (1 to 10), 0 for Esc, -1 for any key the menu ignores.
int MenuChoice(uint8_t key);
void ShowBulletin(int n);
void MenuPass();
[[noreturn]] void CloseDoor();
// The whole door, from reading its configuration to the exit code.
[[noreturn]] void RunDoor();

}  // namespace quendril
