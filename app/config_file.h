// The door's own configuration file, ".\QUENDRIL.CFG": up to 40 lines, numbered from 1.
// Line 5 is the bulletin directory and lines 7 to 16 are the ten menu lines; the others are
// kept and not used.
#pragma once

#include <array>
#include <string>

namespace quendril {

inline constexpr int kConfigLineCount = 40;
inline constexpr int kBulletinDirLine = 5;
inline constexpr int kFirstMenuLine = 7, kLastMenuLine = 16;

// Entries 1..40; entry 0 is unused.
extern std::array<std::string, kConfigLineCount + 1> ConfigLines;
// The lines the file held, at the last read.
extern int ConfigLinesRead;

// Reads the file into ConfigLines; false when it cannot be opened.
bool ReadConfigFile(const std::string& name);
const std::string& BulletinDir();

}  // namespace quendril
