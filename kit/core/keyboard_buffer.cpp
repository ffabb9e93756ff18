#include "kit/core/keyboard_buffer.h"

#include "platform/cpu.h"
#include "platform/memory.h"

namespace vaskor {

// The buffer is empty when its head meets its tail. The keyboard interrupt moves the tail,
// so the head is changed with interrupts off.
void FlushBiosKeyboard() {
  platform::DisableInterrupts();
  const uint16_t tail = platform::PeekWord(platform::kBiosDataSegment, platform::kBiosKeyboardTail);
  platform::PokeWord(platform::kBiosDataSegment, platform::kBiosKeyboardHead, tail);
  platform::EnableInterrupts();
}

}  // namespace vaskor
