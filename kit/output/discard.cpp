// Throwing away what is pending: the caller's queued output, the local keyboard buffer and
// the caller's received bytes.
#include "comm/port_layer.h"
#include "kit/core/settings.h"
#include "kit/output/writers.h"
#include "platform/cpu.h"
#include "platform/memory.h"

namespace vaskor {

void DiscardOutput() {
  if (LocalMode) return;
  FlushOutput(PortHandle);
}

void DiscardInput() {
  // The keyboard interrupt moves the tail: change the head only with interrupts off.
  platform::DisableInterrupts();
  uint16_t tail = platform::PeekWord(platform::kBiosDataSegment, platform::kBiosKeyboardTail);
  platform::PokeWord(platform::kBiosDataSegment, platform::kBiosKeyboardHead, tail);
  platform::EnableInterrupts();
  if (LocalMode) return;
  FlushInput(PortHandle);
}

void DiscardBuffers() {
  DiscardOutput();
  DiscardInput();
}

}  // namespace vaskor
