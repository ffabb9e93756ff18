// The driver-neutral port layer: the port record, the table of the 29 driver operations that
// UseUartDriver or UseFossilDriver fills, the registry of open ports, and what both drivers
// share (the timed output drain, option bits, flow and modem-control shorthands).
#pragma once

#include <cstdint>
#include <type_traits>

#include "comm/comm_status.h"
#include "comm/interrupt_guard.h"
#include "comm/tick_timer.h"
#include "platform/cpu.h"

namespace vaskor {

// A UART's registers and interrupt vector, captured at open and around a shell.
struct UartState {
  uint8_t Ier = 0, Mcr = 0, Lcr = 0, DivisorLow = 0, DivisorHigh = 0;
  uint8_t FifoState = 0;  // the identification register as read, kept only for a 16550A
  platform::InterruptHandler OldVector = nullptr;
};

// PortOptions bits.
inline constexpr uint16_t kOptRestoreOnClose = 0x0010;   // UART: put back the state found at open
inline constexpr uint16_t kOptDropOnClose = 0x0020;      // UART: modem control 0 on close
inline constexpr uint16_t kOptRaiseLines = 0x0040;       // OpenPortFull raises DTR and RTS
inline constexpr uint16_t kOptSecondPic = 0x1000;        // internal: IRQ on the second 8259
inline constexpr uint16_t kOptWaitingTransmit = 0x2000;  // FOSSIL: PutChar waits
inline constexpr uint16_t kOptRawOutFree = 0x4000;       // FOSSIL: output free space as given
inline constexpr uint16_t kOptCountCorrection = 0x8000;  // FOSSIL: output counts one short
inline constexpr uint16_t kUartOpenOptions = 0x0077;
inline constexpr uint16_t kFossilOpenOptions = 0xA077;

// SwFlowMode bits, as SetSoftwareFlow takes them.
inline constexpr uint8_t kSwFlowPaceThePeer = 0x01;  // XOFF to the peer as the input ring fills
inline constexpr uint8_t kSwFlowObeyThePeer = 0x02;  // output held from the peer's XOFF to XON

// SetHardwareFlow mode bits: the lines that hold the peer (DTR, RTS) and the lines that hold
// us (DSR, CTS), each active high unless its Low bit is set as well.
inline constexpr uint16_t kHwFlowDtr = 0x01, kHwFlowRts = 0x02, kHwFlowDsr = 0x04,
                          kHwFlowCts = 0x08;
inline constexpr uint16_t kHwFlowDtrLow = 0x10, kHwFlowRtsLow = 0x20, kHwFlowDsrLow = 0x40,
                          kHwFlowCtsLow = 0x80;

// ModemControlImage bits.
inline constexpr uint8_t kMcrDtr = 0x01;
inline constexpr uint8_t kMcrRts = 0x02;
inline constexpr uint8_t kMcrOut2 = 0x08;

// Why the transmit kick last stopped short of sending (TransmitHeld), one byte as the record
// keeps it.
enum class TransmitHold : uint8_t {
  kFree = 0,         // it sent
  kByFlowLines = 1,  // the peer's CTS or DSR is not at the level that lets us send
  kByXoff = 2,       // the peer sent XOFF
};

struct PortRecord;
using CloseProcedure = void (*)(PortRecord*& port);
using ErrorHookProcedure = void (*)(void* data, uint16_t& code);
using AbortCheckFunction = bool (*)();

struct PortRecord {
  uint16_t BaseAddress = 0;
  uint16_t Options = 0;
  uint16_t InSize = 0;
  uint16_t InCount = 0;  // changed by the interrupt routine as well
  uint16_t OutSize = 0;
  uint16_t OutCount = 0;  // likewise
  uint16_t LostCount = 0;
  uint16_t SwStopLevel = 0, SwResumeLevel = 0;
  uint16_t HwStopLevel = 0, HwResumeLevel = 0;
  int32_t Baud = 0;
  uint8_t *InBuf = nullptr, *InHead = nullptr, *InTail = nullptr, *InEnd = nullptr;
  uint8_t *OutBuf = nullptr, *OutHead = nullptr, *OutTail = nullptr, *OutEnd = nullptr;
  uint8_t ComIndex = 0;
  uint8_t Vector = 0;
  uint8_t Irq = 0;
  uint8_t IerImage = 0;
  uint8_t RegistrySlot = 0;
  uint8_t InterruptEntry = 0;
  uint8_t ModemStatusImage = 0;
  uint8_t ModemControlImage = 0;
  uint8_t LineStatusImage = 0;
  uint8_t LineControlImage = 0;
  uint8_t SwFlowMode = 0;  // kSwFlow bits
  uint8_t XoffReceived = 0;
  uint8_t XoffSent = 0;
  uint8_t XonChar = 0x11;
  uint8_t XoffChar = 0x13;
  uint8_t TransmitterIdle = 0;
  uint8_t BufferedOutput = 0;
  uint8_t TransmitArmed = 0;
  uint8_t SearchableInput = 0;
  uint8_t SkipRearm = 0;
  uint8_t Parity = 0;  // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t DataBits = 0;
  uint8_t StopBits = 0;
  uint8_t LastReceived = 0;
  TransmitHold TransmitHeld = TransmitHold::kFree;
  uint8_t HwRequiredBits = 0;
  uint8_t HwWatchedBits = 0;
  uint8_t HwActiveLevels = 0;
  uint8_t HwFlowLines = 0;
  uint8_t HwFlowHeld = 0;
  CloseProcedure CloseProc = nullptr;
  ErrorHookProcedure ErrorHook = nullptr;
  void* ErrorHookData = nullptr;
  AbortCheckFunction AbortCheck = nullptr;
  UartState OpenState;
};

void ReportPortError(PortRecord* port, uint16_t code);  // the ReportError of every driver

// NotSupported, for a slot of any signature: the operation is not available until a driver is
// installed; false or 0 where a result is expected.
template <typename R, typename... Args>
R NotSupportedCall(Args...) {
  CommStatus = kNotSupported;
  if constexpr (!std::is_void_v<R>) return R{};
}
struct NotSupportedSlot {
  template <typename R, typename... Args>
  using Operation = R (*)(Args...);
  template <typename R, typename... Args>
  constexpr operator Operation<R, Args...>() const {
    return &NotSupportedCall<R, Args...>;
  }
};
inline constexpr NotSupportedSlot NotSupported;

// The table of driver operations, in slot order. Every slot starts as NotSupported, but
// ReportError: raising a code needs no driver, and an empty slot would only be a crash waiting
// for a call. A driver fills the table by the slots' names (designated initializers), so no
// operation can land in another's slot.
struct PortOpsTable {
  bool (*OpenPortFull)(PortRecord*& port, uint8_t comIndex, int32_t baud, uint8_t parity,
                       uint8_t dataBits, uint8_t stopBits, uint16_t inSize, uint16_t outSize,
                       uint16_t options) = NotSupported;
  bool (*OpenPort)(PortRecord*& port, uint8_t comIndex, uint16_t inSize,
                   uint16_t outSize) = NotSupported;
  void (*ClosePort)(PortRecord*& port) = NotSupported;
  void (*SetLine)(PortRecord* port, int32_t baud, uint8_t parity, uint8_t dataBits,
                  uint8_t stopBits) = NotSupported;
  void (*GetLine)(PortRecord* port, int32_t& baud, uint8_t& parity, uint8_t& dataBits,
                  uint8_t& stopBits, bool fromHardware) = NotSupported;
  void (*SetModemControl)(PortRecord* port, bool dtr, bool rts) = NotSupported;
  void (*GetModemControl)(PortRecord* port, bool& dtr, bool& rts) = NotSupported;
  bool (*GetChar)(PortRecord* port, uint8_t& ch) = NotSupported;
  bool (*PeekChar)(PortRecord* port, uint8_t& ch, uint16_t index) = NotSupported;
  void (*PutChar)(PortRecord* port, uint8_t ch) = NotSupported;
  void (*StartTransmit)(PortRecord* port) = NotSupported;
  bool (*CharReady)(PortRecord* port) = NotSupported;
  bool (*TransmitReady)(PortRecord* port) = NotSupported;
  void (*SendBreak)(PortRecord* port) = NotSupported;
  void (*ActivatePort)(PortRecord* port, bool hookVector) = NotSupported;
  void (*DeactivatePort)(PortRecord* port, bool restoreVector) = NotSupported;
  void (*SavePortState)(PortRecord* port, UartState& state) = NotSupported;
  void (*RestorePortState)(PortRecord* port, UartState& state) = NotSupported;
  void (*ReportError)(PortRecord* port, uint16_t code) = &ReportPortError;
  uint8_t (*GetLineStatus)(PortRecord* port) = NotSupported;
  uint8_t (*GetModemStatus)(PortRecord* port) = NotSupported;
  void (*SetHardwareFlow)(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt,
                          uint16_t mode) = NotSupported;
  uint8_t (*GetHardwareFlowState)(PortRecord* port) = NotSupported;
  void (*SetSoftwareFlow)(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt,
                          uint8_t mode) = NotSupported;
  uint8_t (*GetSoftwareFlowState)(PortRecord* port) = NotSupported;
  void (*SetFlowChars)(PortRecord* port, uint8_t xonChar, uint8_t xoffChar,
                       bool forceResume) = NotSupported;
  void (*GetBufferStatus)(PortRecord* port, uint16_t& inFree, uint16_t& outFree, uint16_t& inUsed,
                          uint16_t& outUsed) = NotSupported;
  void (*FlushBuffers)(PortRecord* port, bool input, bool output) = NotSupported;
  void (*SetPortResources)(uint8_t comIndex, uint16_t base, uint8_t irq,
                           uint8_t vector) = NotSupported;
};

inline constexpr int kRegistrySlots = 36;
inline constexpr uint8_t kFirstUartSlot = 1, kLastUartSlot = 8;
inline constexpr uint8_t kFirstFossilSlot = 9, kLastFossilSlot = 36;

extern PortOpsTable PortOps;
extern PortRecord* PortRegistry[kRegistrySlots + 1];  // slots 1..36; 0 unused

// The operations, through the table of the installed driver. GetChar and PeekChar answer
// true when they delivered a character (CommStatus may still report a latched line error or
// lost bytes with it); the opens answer true when the port is open.
inline bool OpenPortFull(PortRecord*& port, uint8_t comIndex, int32_t baud, uint8_t parity,
                         uint8_t dataBits, uint8_t stopBits, uint16_t inSize, uint16_t outSize,
                         uint16_t options) {
  return PortOps.OpenPortFull(port, comIndex, baud, parity, dataBits, stopBits, inSize, outSize,
                              options);
}
inline bool OpenPort(PortRecord*& port, uint8_t comIndex, uint16_t inSize, uint16_t outSize) {
  return PortOps.OpenPort(port, comIndex, inSize, outSize);
}
inline void ClosePort(PortRecord*& port) {
  PortOps.ClosePort(port);
}
inline void SetLine(PortRecord* port, int32_t baud, uint8_t parity, uint8_t dataBits,
                    uint8_t stopBits) {
  PortOps.SetLine(port, baud, parity, dataBits, stopBits);
}
inline void GetLine(PortRecord* port, int32_t& baud, uint8_t& parity, uint8_t& dataBits,
                    uint8_t& stopBits, bool fromHardware) {
  PortOps.GetLine(port, baud, parity, dataBits, stopBits, fromHardware);
}
inline void SetModemControl(PortRecord* port, bool dtr, bool rts) {
  PortOps.SetModemControl(port, dtr, rts);
}
inline void GetModemControl(PortRecord* port, bool& dtr, bool& rts) {
  PortOps.GetModemControl(port, dtr, rts);
}
inline bool GetChar(PortRecord* port, uint8_t& ch) {
  return PortOps.GetChar(port, ch);
}
inline bool PeekChar(PortRecord* port, uint8_t& ch, uint16_t index) {
  return PortOps.PeekChar(port, ch, index);
}
inline void PutChar(PortRecord* port, uint8_t ch) {
  PortOps.PutChar(port, ch);
}
inline void StartTransmit(PortRecord* port) {
  PortOps.StartTransmit(port);
}
inline bool CharReady(PortRecord* port) {
  return PortOps.CharReady(port);
}
inline bool TransmitReady(PortRecord* port) {
  return PortOps.TransmitReady(port);
}
inline void SendBreak(PortRecord* port) {
  PortOps.SendBreak(port);
}
inline void ActivatePort(PortRecord* port, bool hookVector) {
  PortOps.ActivatePort(port, hookVector);
}
inline void DeactivatePort(PortRecord* port, bool restoreVector) {
  PortOps.DeactivatePort(port, restoreVector);
}
inline void SavePortState(PortRecord* port, UartState& state) {
  PortOps.SavePortState(port, state);
}
inline void RestorePortState(PortRecord* port, UartState& state) {
  PortOps.RestorePortState(port, state);
}
inline void ReportError(PortRecord* port, uint16_t code) {
  PortOps.ReportError(port, code);
}
inline uint8_t GetLineStatus(PortRecord* port) {
  return PortOps.GetLineStatus(port);
}
inline uint8_t GetModemStatus(PortRecord* port) {
  return PortOps.GetModemStatus(port);
}
inline void SetHardwareFlow(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt,
                            uint16_t mode) {
  PortOps.SetHardwareFlow(port, enable, stopAt, resumeAt, mode);
}
inline uint8_t GetHardwareFlowState(PortRecord* port) {
  return PortOps.GetHardwareFlowState(port);
}
inline void SetSoftwareFlow(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt,
                            uint8_t mode) {
  PortOps.SetSoftwareFlow(port, enable, stopAt, resumeAt, mode);
}
inline uint8_t GetSoftwareFlowState(PortRecord* port) {
  return PortOps.GetSoftwareFlowState(port);
}
inline void SetFlowChars(PortRecord* port, uint8_t xonChar, uint8_t xoffChar, bool forceResume) {
  PortOps.SetFlowChars(port, xonChar, xoffChar, forceResume);
}
inline void GetBufferStatus(PortRecord* port, uint16_t& inFree, uint16_t& outFree, uint16_t& inUsed,
                            uint16_t& outUsed) {
  PortOps.GetBufferStatus(port, inFree, outFree, inUsed, outUsed);
}
inline void FlushBuffers(PortRecord* port, bool input, bool output) {
  PortOps.FlushBuffers(port, input, output);
}
inline void SetPortResources(uint8_t comIndex, uint16_t base, uint8_t irq, uint8_t vector) {
  PortOps.SetPortResources(comIndex, base, irq, vector);
}

// What both drivers share.
void WaitOutputEmpty(PortRecord* port, uint16_t ticks);
bool PortTimedOut(PortRecord* port, const TickTimer& timer);
void FlushInput(PortRecord* port);
void FlushOutput(PortRecord* port);
void EnableHardwareFlow(PortRecord* port, uint16_t stopAt, uint16_t resumeAt, uint16_t mode);
void SetDtr(PortRecord* port, bool on);
void SetRts(PortRecord* port, bool on);
bool TransmitterEmpty(PortRecord* port);

// The change bits the interrupt routine accumulates stay in the image until a caller clears
// them with its mask; interrupts are off around each step so none set in between is lost.
// Inline, so that a mask known where it is called drops the clear when it keeps every bit:
// the kit tests the carrier twice a character.
inline uint8_t ReadModemStatus(PortRecord* port, uint8_t keepMask) {
  CommStatus = 0;
  uint8_t status;
  {
    InterruptsOff off;
    port->ModemStatusImage = GetModemStatus(port);
    status = port->ModemStatusImage;
  }
  if (keepMask != 0xFF) {
    InterruptsOff off;
    port->ModemStatusImage &= keepMask;
  }
  return status;
}

inline constexpr uint8_t kMsrDcd = 0x80;
inline bool CarrierDetect(PortRecord* port) {
  return (ReadModemStatus(port, 0xFF) & kMsrDcd) != 0;
}

void SetPortOptions(PortRecord* port, uint16_t bits);
void ClearPortOptions(PortRecord* port, uint16_t bits);
bool PortOptionsSet(PortRecord* port, uint16_t bits);

// The registry module: the NotSupported table, the empty registry, the exit step.
void FillNotSupported(PortOpsTable& table);
void CloseAllPorts();
void InitPortRegistry();
void InitPortLayer();
// As the program loaded it, before InitPortRegistry: no table, no port, no exit step (for
// tests that start clean).
void ResetPortRegistry();

}  // namespace vaskor
