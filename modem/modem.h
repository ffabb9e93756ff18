// The modem bound to the caller's port for the length of the call, and the hang-up by DTR.
#pragma once

#include <cstdint>

#include "comm/port_layer.h"

namespace vaskor {

// Ticks DTR is held low to hang up (about 0.44 s).
inline constexpr int32_t kHangUpDelay = 8;

struct ModemRecord {
  PortRecord* Port = nullptr;
  int32_t ConnectSpeed = 0;  // 0 when none has been recorded
};

ModemRecord* CreateModem(PortRecord* port);
void HangUp(ModemRecord* modem);
void ReleaseModem(ModemRecord*& modem);

}  // namespace vaskor
