// The conventional-memory arena and DOS memory blocks.
#include "platform/dos_memory.h"

namespace platform {

// Answers DOS memory calls with fixed results and keeps no state: allocating and resizing fail
// with error 8, insufficient memory, and freeing with 9, invalid block.
uint16_t DosAllocateMemory(uint16_t, uint16_t& segment, uint16_t& largest) {
  segment = 0;
  largest = 0;
  return 8;
}
uint16_t DosFreeMemory(uint16_t) {
  return 9;
}
uint16_t DosResizeMemory(uint16_t, uint16_t, uint16_t& largest) {
  largest = 0;
  return 8;
}
void DosListOfLists(uint16_t& segment, uint16_t& offset) {
  segment = 0x0070;
  offset = 0x0026;
}
uint16_t DosGetPsp() {
  return 0;
}
uint16_t ProgramImageSegment() {
  return 0;
}
uint16_t HeapOrgSegment() {
  return 0;
}
uint16_t HeapEndSegment() {
  return 0;
}
// Only AX changes: 0 is the failure result of most XMS functions, and BL keeps the caller's value.
void CallXmsDriver(uint16_t, uint16_t, Registers& regs) {
  regs.ax = 0;
}

}  // namespace platform
