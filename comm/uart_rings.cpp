// The two rings seen from the foreground: taking and peeking received bytes with the latched
// errors and the flow-control releases, queueing bytes to send, counts and flushes.
#include "comm/comm_status.h"
#include "comm/interrupt_guard.h"
#include "comm/uart_internal.h"

namespace vaskor::uart {

namespace {

uint16_t LatchedError(PortRecord* port) {
  uint16_t code = 0;
  if (port->LineStatusImage & kLsrOverrun) {
    code = kOverrunError;
  } else if (port->LineStatusImage & kLsrParity) {
    code = kParityError;
  } else if (port->LineStatusImage & kLsrFraming) {
    code = kFramingError;
  }
  if (code != 0) {
    port->LineStatusImage &= ~kLsrErrors;
  } else if (port->LostCount > 0) {
    code = kBufferFull;
    port->LostCount = 0;
  }
  return code;
}

// Let the peer send again once the ring has drained below the resume levels. Interrupts stay
// off until the flag says so too: bytes the raised line lets in at once must find the peer
// free, or the routine would never hold it again and the ring would overflow.
void ReleaseThePeer(PortRecord* port) {
  InterruptsOff off;
  if (port->HwFlowLines != 0 && port->HwFlowHeld && port->InCount < port->HwResumeLevel) {
    port->ModemControlImage ^= port->HwFlowLines;
    Write(port, kMcr, port->ModemControlImage);
    port->HwFlowHeld = 0;
  }
  if (port->SwFlowMode != 0 && port->XoffSent && port->InCount < port->SwResumeLevel) {
    port->XoffSent = 0;
    DirectSend(port, port->XonChar);
  }
}

// StartTransmit for PutChar, whose interrupts are already off: a nested guard would change
// nothing.
void KickThenRestore(PortRecord* port, bool wasEnabled) {
  InterruptsOff off(wasEnabled);
  TransmitKick(port);
}

void NothingWaiting(PortRecord* port, uint8_t& ch) {
  ch = 0xFF;
  ReportPortError(port, kNothingWaiting + kErrorClass);
  CommStatus = kNothingWaiting;
}

}  // namespace

bool UartGetChar(PortRecord* port, uint8_t& ch) {
  CommStatus = 0;
  if (port->InCount == 0) {
    NothingWaiting(port, ch);
    return false;
  }
  {
    InterruptsOff off;
    ch = *port->InTail;
    Advance(port->InTail, port->InBuf, port->InEnd);
    --port->InCount;
  }
  const uint16_t code = LatchedError(port);
  if (code != 0) ReportPortError(port, code + kErrorClass);
  ReleaseThePeer(port);
  return true;
}

// A position beyond the ring (or 0) is a bad argument whatever is waiting.
bool UartPeekChar(PortRecord* port, uint8_t& ch, uint16_t index) {
  CommStatus = 0;
  if (index == 0 || index > port->InSize) {
    ch = 0xFF;
    ReportPortError(port, kBadArgument + kErrorClass);
    return false;
  }
  if (port->InCount < index) {
    NothingWaiting(port, ch);
    return false;
  }
  const uint32_t offset = uint32_t(port->InTail - port->InBuf) + index - 1;
  ch = port->InBuf[offset % port->InSize];
  return true;
}

void UartPutChar(PortRecord* port, uint8_t ch) {
  CommStatus = 0;
  if (port->OutCount >= port->OutSize) {
    ReportPortError(port, kBufferFull + kErrorClass);
    return;
  }
  const bool wasEnabled = DisableInterruptsSaving();
  uint8_t* head = port->OutHead;
  *head = ch;
  ++port->OutCount;
  Advance(head, port->OutBuf, port->OutEnd);
  port->OutHead = head;
  if (port->TransmitterIdle) [[unlikely]] {
    KickThenRestore(port, wasEnabled);
    return;
  }
  RestoreInterrupts(wasEnabled);
}

// The kick runs as it would inside the interrupt routine: a transmit interrupt taken halfway
// through it would find the port still held and switch itself off for good.
void UartStartTransmit(PortRecord* port) {
  InterruptsOff off;
  if (port->TransmitterIdle) TransmitKick(port);
}

bool UartCharReady(PortRecord* port) {
  return port->InCount > 0;
}
bool UartTransmitReady(PortRecord* port) {
  return port->OutSize > port->OutCount;
}

void UartGetBufferStatus(PortRecord* port, uint16_t& inFree, uint16_t& outFree, uint16_t& inUsed,
                         uint16_t& outUsed) {
  inFree = port->InSize - port->InCount;
  outFree = port->OutSize - port->OutCount;
  inUsed = port->InCount;
  outUsed = port->OutCount;
}

// The output side goes first: an XON queued by the input side must survive a flush of both.
void UartFlushBuffers(PortRecord* port, bool input, bool output) {
  if (output) {
    InterruptsOff off;
    port->OutTail = port->OutHead;
    port->OutCount = 0;
  }
  if (!input) return;
  {
    InterruptsOff off;
    port->InTail = port->InHead;
    port->InCount = 0;
  }
  if (port->HwFlowHeld) {
    port->HwFlowHeld = 0;
    bool dtr = (port->ModemControlImage & kMcrDtr) != 0;
    bool rts = (port->ModemControlImage & kMcrRts) != 0;
    if (port->HwFlowLines & kMcrDtr) dtr = (port->HwActiveLevels & kMcrDtr) != 0;
    if (port->HwFlowLines & kMcrRts) rts = (port->HwActiveLevels & kMcrRts) != 0;
    UartSetModemControl(port, dtr, rts);
  }
  if (port->SwFlowMode != 0 && port->XoffSent) {
    port->XoffSent = 0;
    UartPutChar(port, port->XonChar);
  }
}

}  // namespace vaskor::uart
