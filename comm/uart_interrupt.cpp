// The UART interrupt routine: eight entry points, entry k serving the port in registry slot
// k. Each pass handles the source the chip names until it has none left, moving bytes
// between the chip and the rings, pacing both directions, then ends the interrupt at the
// 8259s.
#include "comm/uart_internal.h"

namespace vaskor::uart {

bool EntryInUse[kLastUartSlot + 1];

namespace {

// Interrupt identification bits 2..1, in place.
constexpr uint8_t kIirSource = 0x06;
constexpr uint8_t kSourceTransmitEmpty = 0x02, kSourceReceived = 0x04, kSourceLineStatus = 0x06;

template <uint8_t k>
void EntryPoint() {
  if (PortRegistry[k] != nullptr) {
    ServiceInterrupt(PortRegistry[k]);
  } else {
    platform::OutPort(kPic1Command, kEndOfInterrupt);  // spurious: nobody to serve
  }
}

constexpr platform::InterruptHandler kEntries[kLastUartSlot + 1] = {
    nullptr,        &EntryPoint<1>, &EntryPoint<2>, &EntryPoint<3>, &EntryPoint<4>,
    &EntryPoint<5>, &EntryPoint<6>, &EntryPoint<7>, &EntryPoint<8>,
};

// Hold the peer off once the ring fills to the stop levels: XOFF, and the flow lines.
void PaceThePeer(PortRecord* port) {
  if ((port->SwFlowMode & kSwFlowPaceThePeer) && port->InCount >= port->SwStopLevel &&
      !port->XoffSent) {
    port->XoffSent = 1;
    DirectSend(port, port->XoffChar);
  }
  if ((port->HwFlowLines & (kMcrDtr | kMcrRts)) && port->InCount >= port->HwStopLevel &&
      !port->HwFlowHeld) {
    port->ModemControlImage ^= port->HwFlowLines;
    port->HwFlowHeld = 1;
    Write(port, kMcr, port->ModemControlImage);
  }
}

// One received byte. False when the ring was full and the byte was lost.
bool TakeByte(PortRecord* port, uint8_t ch) {
  if (port->SwFlowMode & kSwFlowObeyThePeer) {
    if (ch == port->XoffChar) {
      port->XoffReceived = 1;
      return true;
    }
    if (ch == port->XonChar) {
      port->XoffReceived = 0;
      if (port->OutCount != 0) TransmitKick(port);
      return true;
    }
  }
  PaceThePeer(port);
  if (port->InCount >= port->InSize) {
    ++port->LostCount;
    return false;
  }
  *port->InHead = ch;
  ++port->InCount;
  Advance(port->InHead, port->InBuf, port->InEnd);
  return true;
}

// With the FIFO on, everything the chip holds is drained in the same pass.
void ReceiveData(PortRecord* port, uint16_t base, uint8_t iir) {
  for (;;) {
    port->LastReceived = Read(base, kRbrThr);
    if (!TakeByte(port, port->LastReceived)) return;
    if ((iir & kIirFifoBits) == 0) return;
    const uint8_t lsr = Read(base, kLsr);
    port->LineStatusImage |= lsr;
    if (!(lsr & kLsrDataReady)) return;
  }
}

// The direct send, inline in the kick below; DirectSend is the same for the flow characters.
inline void SendNow(PortRecord* port, uint16_t base, uint8_t ch) {
  if (port->TransmitArmed) port->TransmitterIdle = 0;
  while (!(Read(base, kLsr) & kLsrThre)) {
  }
  Write(base, kRbrThr, ch);
}

// The transmit kick for a port with output queued. Inline where the routine drains the ring,
// once an interrupt for every byte it sends: left to the compiler, the 1 MiB bulletin costs
// 2.0 instructions a byte more (948.3 against 946.3, bench/door_figures.py --instructions).
[[gnu::always_inline]] inline void KickQueued(PortRecord* port, uint16_t base) {
  if (((port->ModemStatusImage ^ port->HwRequiredBits) & port->HwWatchedBits) != 0) {
    port->TransmitHeld = TransmitHold::kByFlowLines;
    return;
  }
  if ((port->SwFlowMode & kSwFlowObeyThePeer) && port->XoffReceived) {
    port->TransmitHeld = TransmitHold::kByXoff;
    return;
  }
  Write(base, kIer, kIerSending);
  port->TransmitArmed = 1;
  SendNow(port, base, *port->OutTail);
  port->TransmitHeld = TransmitHold::kFree;
  --port->OutCount;
  Advance(port->OutTail, port->OutBuf, port->OutEnd);
}

void TransmitEmpty(PortRecord* port, uint16_t base) {
  port->TransmitterIdle = 1;
  port->LineStatusImage |= Read(base, kLsr);
  if (port->OutCount != 0 && port->TransmitHeld == TransmitHold::kFree) {
    KickQueued(port, base);
  } else {
    Write(base, kIer, kIerIdle);
    port->TransmitArmed = 0;
  }
}

// The delta bits stay set until a caller clears them; a freed CTS or DSR restarts sending.
void ModemStatusChange(PortRecord* port, uint16_t base) {
  port->ModemStatusImage = Read(base, kMsr) | (port->ModemStatusImage & kMsrDeltasKept);
  if (port->OutCount != 0) TransmitKick(port);
}

}  // namespace

platform::InterruptHandler Entry(uint8_t k) {
  return k <= kLastUartSlot ? kEntries[k] : nullptr;
}

// The transmit source is looked for first: while the ring drains it is the one found for
// every byte sent. The base address is read once: the chip's register addresses stay at hand
// for the whole pass.
void ServiceInterrupt(PortRecord* port) {
  const uint16_t base = port->BaseAddress;
  for (uint8_t iir = Read(base, kIirFcr); !(iir & kIirNoInterrupt); iir = Read(base, kIirFcr)) {
    const uint8_t source = iir & kIirSource;
    if (source == kSourceTransmitEmpty) {
      TransmitEmpty(port, base);
    } else if (source == kSourceReceived) {
      ReceiveData(port, base, iir);
    } else if (source == kSourceLineStatus) {
      port->LineStatusImage |= Read(base, kLsr);
    } else {  // 00: modem status
      ModemStatusChange(port, base);
    }
  }
  if (port->Options & kOptSecondPic) platform::OutPort(kPic2Command, kEndOfInterrupt);
  platform::OutPort(kPic1Command, kEndOfInterrupt);
  // A condition that arrived meanwhile raises a fresh edge. An 8250B can lose its transmit
  // interrupt this way, so it goes without.
  if (!port->SkipRearm) {
    const uint8_t ier = Read(base, kIer);
    Write(base, kIer, 0);
    Write(base, kIer, ier);
  }
}

void TransmitKick(PortRecord* port) {
  if (port->OutCount == 0) return;  // nothing queued: nothing to start
  KickQueued(port, port->BaseAddress);
}

void DirectSend(PortRecord* port, uint8_t ch) {
  SendNow(port, port->BaseAddress, ch);
}

}  // namespace vaskor::uart
