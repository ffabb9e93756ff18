// The modem record bound to the caller's port, and the hang-up by dropping DTR.
#include "modem/modem.h"

#include <new>

#include "comm/comm_status.h"
#include "comm/tick_timer.h"

namespace vaskor {

namespace {

// The record's size on the heap, room for the dialling state the door never uses.
constexpr uint16_t kModemRecordSize = 654;
static_assert(sizeof(ModemRecord) <= kModemRecordSize);

}  // namespace

ModemRecord* CreateModem(PortRecord* port) {
  SetCommStatus(0);
  void* block = nullptr;
  if (!TryAlloc(block, kModemRecordSize)) {
    ReportError(port, kNoMemory);
    return nullptr;
  }
  ModemRecord* modem = new (block) ModemRecord{};
  modem->Port = port;
  return modem;
}

// The line is dropped only for the delay: DTR is high again afterwards. Without a record
// (it could not be allocated) there is no port to work on.
void HangUp(ModemRecord* modem) {
  SetCommStatus(0);
  if (modem == nullptr) return;
  SetDtr(modem->Port, false);
  DelayTicks(kHangUpDelay);
  SetDtr(modem->Port, true);
  modem->ConnectSpeed = 0;
}

void ReleaseModem(ModemRecord*& modem) {
  if (modem == nullptr) return;
  modem->~ModemRecord();
  void* block = modem;
  FreeBlock(block, kModemRecordSize);
  modem = nullptr;
}

}  // namespace vaskor
