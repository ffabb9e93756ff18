// Flow control: the lines that hold the peer (DTR/RTS), the lines that hold us (CTS/DSR),
// and XON/XOFF in either direction.
#include "comm/comm_status.h"
#include "comm/uart_internal.h"

namespace vaskor::uart {

namespace {

// Stores flow settings in the PortRecord, where the interrupt routine acts on them: PaceThePeer
// compares InCount with the stop levels, and KickQueued checks the watched modem bits and
// XoffReceived before sending. Rejected arguments leave the old settings in place.
constexpr uint16_t kMinLevel = 10;

// The stop level bounds the resume level: with InSize 1024, 800 and 200 pass, but 200 and 800
// fail.
bool LevelsValid(PortRecord* port, uint16_t stopAt, uint16_t resumeAt) {
  return InRange(stopAt, kMinLevel, port->InSize) && InRange(resumeAt, kMinLevel, stopAt);
}

}  // namespace

void UartSetHardwareFlow(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt,
                         uint16_t mode) {
  CommStatus = 0;
  // With both masks zero, PaceThePeer has no line to flip and KickQueued ignores the modem status.
  if (!enable) {
    port->HwFlowLines = 0;
    port->HwWatchedBits = 0;
    return;
  }
  if (mode == 0) {
    ReportPortError(port, kBadArgument + kErrorClass);
    return;
  }
  // CTS and DSR use no levels, so a mode with only those accepts whatever is passed.
  if ((mode & (kHwFlowDtr | kHwFlowRts)) && !LevelsValid(port, stopAt, resumeAt)) {
    ReportPortError(port, kBadRange + kErrorClass);
    return;
  }
  port->HwRequiredBits = 0;
  port->HwWatchedBits = 0;
  if (mode & kHwFlowDsr) {
    port->HwWatchedBits |= kMsrDsr;
    if (!(mode & kHwFlowDsrLow)) port->HwRequiredBits |= kMsrDsr;
  }
  // KickQueued holds when a watched bit differs from its required level: CTS required 0x10 and
  // read as 0 holds, while kHwFlowCtsLow requires 0 and sends.
  if (mode & kHwFlowCts) {
    port->HwWatchedBits |= kMsrCts;
    if (!(mode & kHwFlowCtsLow)) port->HwRequiredBits |= kMsrCts;
  }
  port->HwActiveLevels = 0;
  port->HwFlowLines = 0;
  if (mode & kHwFlowDtr) {
    port->HwFlowLines |= kMcrDtr;
    if (!(mode & kHwFlowDtrLow)) port->HwActiveLevels |= kMcrDtr;
  }
  if (mode & kHwFlowRts) {
    port->HwFlowLines |= kMcrRts;
    if (!(mode & kHwFlowRtsLow)) port->HwActiveLevels |= kMcrRts;
  }
  port->HwStopLevel = stopAt;
  port->HwResumeLevel = resumeAt;
}

uint8_t UartGetHardwareFlowState(PortRecord* port) {
  if (port->HwFlowLines == 0 && port->HwWatchedBits == 0) return 0;
  // Tested before the single holds, which would otherwise hide state 4.
  if (port->HwFlowHeld && port->TransmitHeld == TransmitHold::kByFlowLines) return 4;
  if (port->TransmitHeld == TransmitHold::kByFlowLines) return 2;
  if (port->HwFlowHeld) return 3;
  return 1;
}

void UartSetSoftwareFlow(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt,
                         uint8_t mode) {
  CommStatus = 0;
  if (!enable) {
    port->SwFlowMode = 0;
    return;
  }
  if ((mode & kSwFlowPaceThePeer) && !LevelsValid(port, stopAt, resumeAt)) {
    ReportPortError(port, kBadRange + kErrorClass);
    return;
  }
  port->SwFlowMode = mode;
  port->SwStopLevel = stopAt;
  port->SwResumeLevel = resumeAt;
  // PaceThePeer sends XOFF only while XoffSent is 0, so clearing it permits a new one.
  port->XoffReceived = 0;
  port->XoffSent = 0;
}

uint8_t UartGetSoftwareFlowState(PortRecord* port) {
  if (port->SwFlowMode == 0) return 0;
  if (port->XoffSent && port->XoffReceived) return 4;
  if (port->XoffSent) return 3;
  if (port->XoffReceived) return 2;
  return 1;
}

void UartSetFlowChars(PortRecord* port, uint8_t xonChar, uint8_t xoffChar, bool forceResume) {
  // Acts like a received XON, restarting output only if bytes are queued.
  if (forceResume && port->XoffReceived) {
    port->XoffReceived = 0;
    if (port->OutCount > 0) UartStartTransmit(port);
  }
  // TakeByte tests for XOFF first, so with equal characters XON would never be seen; such a pair
  // is ignored without an error.
  if (xonChar != xoffChar) {
    port->XonChar = xonChar;
    port->XoffChar = xoffChar;
  }
}

}  // namespace vaskor::uart
