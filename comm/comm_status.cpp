// The status word and the shared utilities.
#include "comm/comm_status.h"

#include "platform/memory.h"

namespace vaskor {

uint16_t CommStatus = 0;

uint16_t GetCommStatus() {
  return CommStatus;
}
void SetCommStatus(uint16_t value) {
  CommStatus = value;
}

bool TryAlloc(void*& p, uint16_t size) {
  p = platform::HeapAlloc(size);
  return p != nullptr;
}

void FreeBlock(void*& p, uint16_t size) {
  if (p == nullptr) return;
  platform::HeapFree(p, size);
  p = nullptr;
}

bool InRange(uint16_t value, uint16_t low, uint16_t high) {
  return low <= value && value <= high;
}

std::string HexWord(uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 0xF];
  return text;
}

// The heap already answers exhaustion with a null block instead of ending the program, so
// there is no failure decision to install: every allocation in the program, the kit's
// included, can be met with a null pointer and TryAlloc turns that into false.
void InitCommUtilities() {}

}  // namespace vaskor
