// Throwing away what is pending: the caller's queued output, the local keyboard buffer and
// the caller's received bytes.
#include "comm/port_layer.h"
#include "kit/core/keyboard_buffer.h"
#include "kit/core/settings.h"
#include "kit/output/writers.h"

namespace vaskor {

void DiscardOutput() {
  if (LocalMode) return;
  FlushOutput(PortHandle);
}

void DiscardInput() {
  FlushBiosKeyboard();
  if (LocalMode) return;
  FlushInput(PortHandle);
}

void DiscardBuffers() {
  DiscardOutput();
  DiscardInput();
}

}  // namespace vaskor
