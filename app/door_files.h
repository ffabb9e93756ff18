// The door's own files as the sysop needs to hear of them: for each one the door would go
// on without, what it looked for, where, and what it does instead ("" when it is there).
// The call notes them on standard error; the check lists them.
#pragma once

#include <string>

namespace quendril {

inline constexpr int kConfigLinesNeeded = 16;  // up to the last menu line

// After ReadConfigFile.
std::string ShortConfigFault();
std::string IntroFault();  // as AnsiEnabled chooses the intro's ending
std::string MenuScreenFault();
std::string BulletinDirFault();
std::string BulletinFault(int n);

}  // namespace quendril
