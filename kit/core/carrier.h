// The kit's one carrier test, shared by the writers, file display, the key wait, the wait
// for room in the port and the port's timed waits.
#pragma once

#include "comm/interrupt_guard.h"
#include "comm/port_layer.h"
#include "kit/core/settings.h"

namespace vaskor {

// True when the carrier is watched and the caller's port reports it gone. Before start-up
// there is no port whose carrier could be tested. Inline: the writers and file display
// each test once a character.
inline bool CarrierLost() {
  if (!CarrierCheck || PortHandle == nullptr) return false;
  // The modem status is read and its image masked in two steps, each with interrupts off;
  // off around both, what came in meanwhile is delivered once, after the test, not after
  // each step. Nothing is lost: the test keeps every change bit.
  InterruptsOff off;
  return !CarrierDetect(PortHandle);
}

}  // namespace vaskor
