// Real-mode memory: one MiB, addressed as segment * 16 + offset, wrapping at 1 MiB as an 8086
// does.
#include <cstring>

#include "platform/linux/runtime/power_on.h"
#include "platform/memory.h"

namespace platform {
namespace {

constexpr uint32_t kRealMemorySize = 0x100000;
// The 64 KiB past 1 MiB keep a run of up to 64 KiB from any RealPointer inside the array; such a
// run does not wrap to address 0.
alignas(16) uint8_t real_memory[kRealMemorySize + 0x10000];

uint32_t Linear(uint16_t segment, uint16_t offset) {
  // FFFF:0010 adds up to 100000h, which the mask turns into 0.
  return ((uint32_t{segment} << 4) + offset) & (kRealMemorySize - 1);
}

}  // namespace

namespace host {

void ResetRealMemory() {
  std::memset(real_memory, 0, sizeof real_memory);
}

const PowerOnReset at_power_on{ResetStage::kMemory, &ResetRealMemory};

}  // namespace host

uint8_t* RealPointer(uint16_t segment, uint16_t offset) {
  return &real_memory[Linear(segment, offset)];
}
uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  return *RealPointer(segment, offset);
}
uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  // The offset is cut to 16 bits on the call, so a word at offset FFFFh takes its high byte from
  // offset 0 of the same segment.
  return PeekByte(segment, offset) | (PeekByte(segment, offset + 1) << 8);
}
uint32_t PeekLong(uint16_t segment, uint16_t offset) {
  return PeekWord(segment, offset) | (uint32_t{PeekWord(segment, offset + 2)} << 16);
}
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  real_memory[Linear(segment, offset)] = value;
}
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  PokeByte(segment, offset, value & 0xFF);
  PokeByte(segment, offset + 1, value >> 8);
}
void PokeLong(uint16_t segment, uint16_t offset, uint32_t value) {
  // Low word first, and low byte first within it: 12345678h is stored as 78 56 34 12.
  PokeWord(segment, offset, value & 0xFFFF);
  PokeWord(segment, offset + 2, value >> 16);
}

}  // namespace platform
