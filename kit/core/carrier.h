// The kit's one carrier test, shared by the writers, file display, the key wait, the wait
// for room in the port and the port's timed waits.
#pragma once

#include "comm/port_layer.h"
#include "kit/core/settings.h"

namespace vaskor {

// True when the carrier is watched and the caller's port reports it gone. Before start-up
// there is no port whose carrier could be tested. Inline: the writers and file display
// each test once a character.
inline bool CarrierLost() {
  return CarrierCheck && PortHandle != nullptr && !CarrierDetect(PortHandle);
}

}  // namespace vaskor
