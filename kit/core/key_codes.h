// The key codes a door reads: the character of an ordinary key, and for an extended key (the
// BIOS gives character 0) one byte folded from its scan code, scan code + 80h for every key
// named here. The caller's ANSI cursor sequences fold into the same codes. These are the
// kit's own codes; the scan codes themselves belong to the keyboard.
#pragma once

#include <cstdint>

namespace vaskor {

inline constexpr uint8_t kKeyEsc = 27;
inline constexpr uint8_t kKeyF1 = 0xBB, kKeyF10 = 0xC4;
inline constexpr uint8_t kKeyHome = 0xC7, kKeyUp = 0xC8, kKeyPageUp = 0xC9, kKeyLeft = 0xCB,
                         kKeyRight = 0xCD, kKeyEnd = 0xCF, kKeyDown = 0xD0, kKeyPageDown = 0xD1,
                         kKeyInsert = 0xD2, kKeyDelete = 0xD3;
inline constexpr uint8_t kKeyAltQ = 0x90, kKeyAltT = 0x94, kKeyAltS = 0x9F, kKeyAltG = 0xA2,
                         kKeyAltH = 0xA3, kKeyAltJ = 0xA4, kKeyAltL = 0xA6, kKeyAltC = 0xAE;

}  // namespace vaskor
