// Opening a UART port (record, rings, registry slot and interrupt entry), closing it with
// the chip and vector given back, and the interrupt hook-up around a shell.
#include <new>

#include "comm/comm_status.h"
#include "comm/interrupt_guard.h"
#include "comm/uart_driver.h"
#include "comm/uart_internal.h"

namespace vaskor::uart {

namespace {

// Builds a working port in stages and takes it apart again. An open allocates the record and
// rings, finds the chip through ResourceTable, saves its state and old vector, claims a registry
// slot with its interrupt entry, then silences the chip and hooks it up. Closing silences the chip
// and gives the vector back before the slot and memory go. The activate and deactivate pair
// touches only the hook-up, so it can also run on a port that stays open. The saved OpenState
// links the two ends.
constexpr uint16_t kMinBuffer = 10, kMaxBuffer = 65521;

bool AllocatePort(PortRecord*& port, uint16_t inSize, uint16_t outSize) {
  void* record = nullptr;
  void* in = nullptr;
  void* out = nullptr;
  // The test stops at the first failure, so blocks not yet tried are still null when they reach
  // FreeBlock.
  if (!TryAlloc(record, sizeof(PortRecord)) || !TryAlloc(in, inSize) || !TryAlloc(out, outSize)) {
    FreeBlock(out, outSize);
    FreeBlock(in, inSize);
    FreeBlock(record, sizeof(PortRecord));
    return false;
  }
  port = new (record) PortRecord{};
  port->InSize = inSize;
  port->OutSize = outSize;
  port->InBuf = static_cast<uint8_t*>(in);
  port->OutBuf = static_cast<uint8_t*>(out);
  return true;
}

void FreePort(PortRecord*& port) {
  void* in = port->InBuf;
  void* out = port->OutBuf;
  FreeBlock(in, port->InSize);
  FreeBlock(out, port->OutSize);
  port->~PortRecord();
  void* record = port;
  FreeBlock(record, sizeof(PortRecord));
  port = nullptr;
}

// Slot k of the registry goes with interrupt entry k; 0 when every pair is taken.
uint8_t ClaimSlot(PortRecord* port) {
  for (uint8_t k = kFirstUartSlot; k <= kLastUartSlot; ++k) {
    if (PortRegistry[k] == nullptr && !EntryInUse[k]) {
      PortRegistry[k] = port;
      EntryInUse[k] = true;
      port->RegistrySlot = k;
      port->InterruptEntry = k;
      return k;
    }
  }
  return 0;
}

// Reads both indexes from the record, so it must run before FreePort. From then on the entry finds
// a null slot and merely ends the interrupt.
void ReleaseSlot(PortRecord* port) {
  PortRegistry[port->RegistrySlot] = nullptr;
  EntryInUse[port->InterruptEntry] = false;
}

void InitialiseRecord(PortRecord* port) {
  port->XonChar = 0x11;
  port->XoffChar = 0x13;
  port->Options = kUartOpenOptions;
  port->TransmitterIdle = 1;
  port->BufferedOutput = 1;
  port->TransmitArmed = 0;
  port->SearchableInput = 1;
  port->InHead = port->InTail = port->InBuf;
  port->InEnd = port->InBuf + port->InSize;
  port->OutHead = port->OutTail = port->OutBuf;
  port->OutEnd = port->OutBuf + port->OutSize;
  port->CloseProc = &UartClosePort;
  port->ErrorHook = nullptr;
  port->AbortCheck = nullptr;  // never aborts
  // Needs BaseAddress already set. An 8250B is known by a scratch register that does not hold its
  // test pattern; ServiceInterrupt then leaves out the interrupt enable rewrite.
  port->SkipRearm = UartType(port->BaseAddress, false) == kUart8250B;
}

// Reads that clear whatever condition the chip still holds.
void ClearPending(PortRecord* port) {
  Read(port, kLsr);
  Read(port, kMsr);
  Read(port, kRbrThr);
  Read(port, kIirFcr);
}

uint16_t PicMaskPort(uint8_t irq) {
  return irq < 8 ? kPic1Mask : kPic2Mask;
}
uint8_t PicMaskBit(uint8_t irq) {
  // Each controller has eight inputs, so IRQ 10 becomes bit 2 (0x04) on the second one, and IRQ 4
  // becomes 0x10 on the first.
  return uint8_t(1u << (irq & 7));
}

// A failed open: whatever was allocated goes back, the caller gets no port.
bool Refuse(PortRecord*& port, uint16_t code) {
  if (port != nullptr) FreePort(port);
  CommStatus = code;
  return false;
}

void ReadDivisor(PortRecord* port, uint8_t lcr, uint8_t& low, uint8_t& high) {
  // While DLAB is set, offsets 0 and 1 reach the divisor instead of the data and interrupt enable
  // registers, so an interrupt routine must not run in between.
  InterruptsOff off;
  Write(port, kLcr, lcr | kLcrDlab);
  low = Read(port, kDll);
  high = Read(port, kDlm);
  Write(port, kLcr, lcr);
}

}  // namespace

bool UartOpenPort(PortRecord*& port, uint8_t comIndex, uint16_t inSize, uint16_t outSize) {
  CommStatus = 0;
  // Refuse frees any non-null port, so the caller's old value has to go before the first check can
  // fail.
  port = nullptr;
  if (!InRange(inSize, kMinBuffer, kMaxBuffer) || !InRange(outSize, kMinBuffer, kMaxBuffer))
    return Refuse(port, kBadRange);
  if (!AllocatePort(port, inSize, outSize)) return Refuse(port, kNoMemory);
  // May rewrite the COM3 and COM4 entries, so it comes before the base and vector are looked up.
  ApplyCom34Mode(comIndex);
  // An index beyond the tables has no address: as good as no chip there.
  if (comIndex >= kComPorts) return Refuse(port, kNoUart);
  port->ComIndex = comIndex;
  port->BaseAddress = ResourceTable[comIndex].Base;
  port->Vector = ResourceTable[comIndex].Vector;
  if (!PresenceTest1(port->BaseAddress) || !PresenceTest2(port->BaseAddress))
    return Refuse(port, kNoUart);
  // Taken before the port's own set-up changes the chip or the vector, so that a close can put
  // both back.
  UartSavePortState(port, port->OpenState);
  // Nothing is hooked yet, so a refusal here only has to return memory.
  if (ClaimSlot(port) == 0) return Refuse(port, kNoFreeSlot);
  InitialiseRecord(port);
  UartGetLine(port, port->Baud, port->Parity, port->DataBits, port->StopBits, true);
  port->LineControlImage = 0;
  bool dtr, rts;
  // Loads ModemControlImage from the chip. UartDeactivatePort writes that image back without OUT2,
  // so without this read DTR and RTS would drop.
  UartGetModemControl(port, dtr, rts);
  // Has to be set before UartDeactivatePort, which masks this IRQ at the controller.
  port->Irq = ResourceTable[comIndex].Irq;
  UartDeactivatePort(port, false);
  UartActivatePort(port, true);
  return true;
}

bool UartOpenPortFull(PortRecord*& port, uint8_t comIndex, int32_t baud, uint8_t parity,
                      uint8_t dataBits, uint8_t stopBits, uint16_t inSize, uint16_t outSize,
                      uint16_t options) {
  if (!UartOpenPort(port, comIndex, inSize, outSize)) return false;
  UartSetLine(port, baud, parity, dataBits, stopBits);
  // UartSetLine returns nothing, so CommStatus tells of a bad rate. The port is already live by
  // now, so the vector, slot and memory are undone in that order. A rate of 0 passes and keeps the
  // chip's current divisor.
  if (CommStatus != 0) {
    UartDeactivatePort(port, true);
    ReleaseSlot(port);
    FreePort(port);
    return false;
  }
  // The second-controller bit follows from the IRQ and was set by UartActivatePort, so the
  // caller's value for it is ignored. ServiceInterrupt relies on it to end the interrupt at both
  // controllers.
  port->Options = (options & ~kOptSecondPic) | (port->Options & kOptSecondPic);
  const bool raise = (port->Options & kOptRaiseLines) != 0;
  UartSetModemControl(port, raise, raise);
  return true;
}

void UartClosePort(PortRecord*& port) {
  if (port == nullptr) return;
  UartDeactivatePort(port, false);
  if (port->Options & kOptRestoreOnClose) {
    UartRestorePortState(port, port->OpenState);
  } else {
    platform::SetVector(port->Vector, port->OpenState.OldVector);
    Write(port, kMcr, Read(port, kMcr) & ~kMcrOut2);
  }
  // Comes after the restore, so dropping the lines wins over the saved modem control value.
  if (port->Options & kOptDropOnClose) Write(port, kMcr, 0);
  ClearPending(port);
  // The caller's variable may be the registry slot itself (CloseAllPorts).
  PortRecord* record = port;
  // This can null the caller's variable, so FreePort works from the copy.
  ReleaseSlot(record);
  FreePort(record);
  port = nullptr;
}

void UartActivatePort(PortRecord* port, bool hookVector) {
  InterruptsOff off;
  port->IerImage = kIerIdle;
  Write(port, kIer, 0);
  Write(port, kIer, kIerIdle);
  port->LineStatusImage = Read(port, kLsr);
  port->ModemStatusImage = Read(port, kMsr);
  Read(port, kRbrThr);
  Read(port, kIirFcr);
  // Read afresh, so an IRQ changed in the table since the last activation takes effect here.
  if (port->ComIndex < kComPorts) port->Irq = ResourceTable[port->ComIndex].Irq;
  const uint8_t irq = port->Irq;
  if (irq < 8) {
    port->Options &= ~kOptSecondPic;
  } else {
    port->Options |= kOptSecondPic;
  }
  if (hookVector) platform::SetVector(port->Vector, Entry(port->InterruptEntry));
  // An IRQ beyond the two controllers has no mask to clear.
  if (irq < 16) {
    const uint16_t maskPort = PicMaskPort(irq);
    platform::OutPort(maskPort, platform::InPort(maskPort) & ~PicMaskBit(irq));
    // IRQ 8 to 15 reach the processor through IRQ 2 of the first controller, so that input must be
    // open as well.
    if (irq >= 8) platform::OutPort(kPic1Mask, platform::InPort(kPic1Mask) & ~kCascadeBit);
  }
  // OUT2 gates the chip's interrupt line on a PC, so it is raised only once the vector and mask
  // are ready.
  port->ModemControlImage = Read(port, kMcr) | kMcrOut2;
  Write(port, kMcr, port->ModemControlImage);
  port->TransmitterIdle = 1;
  port->TransmitArmed = 0;
}

void UartDeactivatePort(PortRecord* port, bool restoreVector) {
  InterruptsOff off;
  port->ModemControlImage &= ~kMcrOut2;
  Write(port, kMcr, port->ModemControlImage);
  Write(port, kIer, 0);
  ClearPending(port);
  if (port->Irq < 16) {
    const uint16_t maskPort = PicMaskPort(port->Irq);
    platform::OutPort(maskPort, platform::InPort(maskPort) | PicMaskBit(port->Irq));
  }
  if (restoreVector) platform::SetVector(port->Vector, port->OpenState.OldVector);
}

void UartSavePortState(PortRecord* port, UartState& state) {
  state.Ier = Read(port, kIer);
  state.Mcr = Read(port, kMcr);
  state.Lcr = Read(port, kLcr);
  ReadDivisor(port, state.Lcr, state.DivisorLow, state.DivisorHigh);
  // UartType leaves a FIFO it found off switched off, so this read still shows whether it was on
  // before.
  if (UartType(port->BaseAddress, false) == kUart16550A) state.FifoState = Read(port, kIirFcr);
  // The port's own vector serves only if no table entry has this base; otherwise the first match
  // decides.
  uint8_t vector = port->Vector;
  for (const Resources& entry : ResourceTable) {
    if (entry.Base == port->BaseAddress) {
      vector = entry.Vector;
      break;
    }
  }
  state.OldVector = platform::GetVector(vector);
}

void UartRestorePortState(PortRecord* port, UartState& state) {
  Write(port, kIer, state.Ier);
  Write(port, kMcr, state.Mcr);
  {
    InterruptsOff off;
    Write(port, kLcr, state.Lcr | kLcrDlab);
    Write(port, kDll, state.DivisorLow);
    Write(port, kDlm, state.DivisorHigh);
    Write(port, kLcr, state.Lcr);
  }
  if (UartType(port->BaseAddress, false) == kUart16550A) {
    const bool fifoOn = (state.FifoState & kIirFifoBits) == kIirFifoBits;
    // The identification register shows whether the FIFO is on but not its trigger level, so level
    // 8 is used, which SetFifo turns into 0x81.
    SetFifo(port->BaseAddress, fifoOn, fifoOn ? 8 : 0);
  }
  for (const Resources& entry : ResourceTable) {
    if (entry.Base == port->BaseAddress) platform::SetVector(entry.Vector, state.OldVector);
  }
  port->LineStatusImage = Read(port, kLsr);
  port->ModemStatusImage = Read(port, kMsr);
  Read(port, kRbrThr);
  Read(port, kIirFcr);
}

}  // namespace vaskor::uart
