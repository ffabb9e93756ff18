// Real-mode memory: one MiB addressed as segment:offset. It holds the BIOS data area
// (segment 0040h: shift flags at 17h, keyboard buffer head and tail at 1Ah and 1Ch and the
// buffer itself at 1Eh..3Dh, day tick count at 6Ch), the model byte at F000:FFFE, and the
// conventional-memory arena where DOS memory blocks, and the kit's heap, live.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint16_t kBiosDataSegment = 0x0040;
inline constexpr uint16_t kBiosShiftFlags = 0x17;
inline constexpr uint16_t kBiosKeyboardHead = 0x1A;
inline constexpr uint16_t kBiosKeyboardTail = 0x1C;
inline constexpr uint16_t kBiosKeyboardBufferStart = 0x1E;
inline constexpr uint16_t kBiosKeyboardBufferEnd = 0x3E;
inline constexpr uint16_t kBiosTickCount = 0x6C;

uint8_t* RealPointer(uint16_t segment, uint16_t offset);
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
uint32_t PeekLong(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
void PokeLong(uint16_t segment, uint16_t offset, uint32_t value);

// The program's heap (the run-time's New/GetMem), inside the program's memory block of the
// arena. Null on exhaustion; a size of 0 gives null too.
void* HeapAlloc(uint16_t size);
void HeapFree(void* block, uint16_t size);

}  // namespace platform
