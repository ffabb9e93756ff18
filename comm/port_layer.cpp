// What both drivers share: raising a status code, the timed output drain, the option bits,
// and the flow-control, modem-control and status shorthands.
#include "comm/port_layer.h"

#include "comm/comm_status.h"
#include "comm/interrupt_guard.h"

namespace vaskor {

namespace {

constexpr uint8_t kLsrTransmitterEmpty = 0x40;

}  // namespace

// The hook may look at the code and change its own copy; CommStatus keeps the raised value.
void ReportPortError(PortRecord* port, uint16_t code) {
  CommStatus = code;
  if (port != nullptr && port->ErrorHook != nullptr) port->ErrorHook(port->ErrorHookData, code);
}

bool PortTimedOut(PortRecord* port, const TickTimer& timer) {
  CommStatus = 0;
  if (TimerExpired(timer)) {
    CommStatus = kTimedOut;
    return true;
  }
  if (port->AbortCheck != nullptr && port->AbortCheck()) {
    CommStatus = kAborted;
    return true;
  }
  return false;
}

// OutCount is read from the record: a FOSSIL port, which keeps no local ring, ends at once.
void WaitOutputEmpty(PortRecord* port, uint16_t ticks) {
  CommStatus = 0;
  TickTimer timer;
  StartTimer(timer, ticks);
  while (CommStatus == 0 && port->OutCount != 0 && !PortTimedOut(port, timer)) {
  }
  const uint16_t base = CommStatus % kErrorClass;
  if (base == kTimedOut || base == kAborted) ReportError(port, base + kErrorClass);
}

void FlushInput(PortRecord* port) {
  FlushBuffers(port, true, false);
}
void FlushOutput(PortRecord* port) {
  FlushBuffers(port, false, true);
}

// Every shorthand below starts from a clean status, like the rest of the layer; the two
// flushes above leave it as they find it.
void EnableHardwareFlow(PortRecord* port, uint16_t stopAt, uint16_t resumeAt, uint16_t mode) {
  CommStatus = 0;
  SetHardwareFlow(port, true, stopAt, resumeAt, mode);
}

void SetDtr(PortRecord* port, bool on) {
  CommStatus = 0;
  SetModemControl(port, on, (port->ModemControlImage & kMcrRts) != 0);
}
void SetRts(PortRecord* port, bool on) {
  CommStatus = 0;
  SetModemControl(port, (port->ModemControlImage & kMcrDtr) != 0, on);
}

bool TransmitterEmpty(PortRecord* port) {
  CommStatus = 0;
  port->LineStatusImage = GetLineStatus(port);
  return (port->LineStatusImage & kLsrTransmitterEmpty) != 0;
}

// Bit 1000h says which interrupt controller serves the port; only the driver sets it.
void SetPortOptions(PortRecord* port, uint16_t bits) {
  CommStatus = 0;
  port->Options |= bits & ~kOptSecondPic;
}
void ClearPortOptions(PortRecord* port, uint16_t bits) {
  CommStatus = 0;
  port->Options &= ~(bits & ~kOptSecondPic);
}
bool PortOptionsSet(PortRecord* port, uint16_t bits) {
  CommStatus = 0;
  return (port->Options & bits) == bits;
}

void InitPortLayer() {}

}  // namespace vaskor
