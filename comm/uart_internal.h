// Inside the UART driver: register offsets and bits of the 8250/16550 and the 8259, the
// resource tables, the interrupt entries and the slot implementations. Not for the kit.
#pragma once

#include <array>
#include <cstdint>

#include "comm/port_layer.h"
#include "platform/cpu.h"

namespace vaskor::uart {

// 8250/16550 registers by their offset from the base address.
enum Reg : uint16_t {
  kRbrThr = 0,  // receive buffer / transmit holding; divisor latch low with DLAB
  kIer = 1,     // interrupt enable; divisor latch high with DLAB
  kIirFcr = 2,  // interrupt identification (read) / FIFO control (write)
  kLcr = 3,
  kMcr = 4,
  kLsr = 5,
  kMsr = 6,
  kScr = 7,
};
inline constexpr Reg kDll = kRbrThr;
inline constexpr Reg kDlm = kIer;

inline constexpr uint8_t kLcrDlab = 0x80;
inline constexpr uint8_t kLcrBreak = 0x40;
inline constexpr uint8_t kLsrDataReady = 0x01;
inline constexpr uint8_t kLsrOverrun = 0x02;
inline constexpr uint8_t kLsrParity = 0x04;
inline constexpr uint8_t kLsrFraming = 0x08;
inline constexpr uint8_t kLsrErrors = kLsrOverrun | kLsrParity | kLsrFraming;
inline constexpr uint8_t kLsrThre = 0x20;
inline constexpr uint8_t kLsrTemt = 0x40;
inline constexpr uint8_t kIirNoInterrupt = 0x01;
inline constexpr uint8_t kIirFifoBits = 0xC0;
inline constexpr uint8_t kMsrDeltasKept = 0x0B;  // delta CTS, delta DSR, delta DCD
inline constexpr uint8_t kMsrCts = 0x10;
inline constexpr uint8_t kMsrDsr = 0x20;
// Received data, line status and modem status; the transmit interrupt only while sending.
inline constexpr uint8_t kIerIdle = 0x0D;
inline constexpr uint8_t kIerSending = 0x0F;

// 8259 interrupt controllers.
inline constexpr uint16_t kPic1Command = 0x20, kPic1Mask = 0x21;
inline constexpr uint16_t kPic2Command = 0xA0, kPic2Mask = 0xA1;
inline constexpr uint8_t kEndOfInterrupt = 0x20;
inline constexpr uint8_t kCascadeBit = 0x04;  // IRQ 2 on the first controller

// A register by the chip's base address, which a pass of the interrupt routine reads once.
inline uint8_t Read(uint16_t base, Reg reg) {
  return platform::InPort(base + reg);
}
inline void Write(uint16_t base, Reg reg, uint8_t value) {
  platform::OutPort(base + reg, value);
}
inline uint8_t Read(const PortRecord* port, Reg reg) {
  return Read(port->BaseAddress, reg);
}
inline void Write(const PortRecord* port, Reg reg, uint8_t value) {
  Write(port->BaseAddress, reg, value);
}

// The resource tables, COM1..COM8.
struct Resources {
  uint16_t Base;
  uint8_t Irq;
  uint8_t Vector;
};
inline constexpr uint8_t kComPorts = 8;
using ResourceTables = std::array<Resources, kComPorts>;
extern ResourceTables ResourceTable;
void ApplyCom34Mode(uint8_t comIndex);
bool PresenceTest1(uint16_t base);
bool PresenceTest2(uint16_t base);

// Interrupt entries 1..8, entry k serving registry slot k.
platform::InterruptHandler Entry(uint8_t k);
extern bool EntryInUse[kLastUartSlot + 1];
void ServiceInterrupt(PortRecord* port);
void TransmitKick(PortRecord* port);
void DirectSend(PortRecord* port, uint8_t ch);
inline void Advance(uint8_t*& p, uint8_t* start, uint8_t* end) {
  if (++p == end) p = start;
}

// The slots.
bool UartOpenPortFull(PortRecord*& port, uint8_t comIndex, int32_t baud, uint8_t parity,
                      uint8_t dataBits, uint8_t stopBits, uint16_t inSize, uint16_t outSize,
                      uint16_t options);
bool UartOpenPort(PortRecord*& port, uint8_t comIndex, uint16_t inSize, uint16_t outSize);
void UartClosePort(PortRecord*& port);
void UartSetLine(PortRecord* port, int32_t baud, uint8_t parity, uint8_t dataBits,
                 uint8_t stopBits);
void UartGetLine(PortRecord* port, int32_t& baud, uint8_t& parity, uint8_t& dataBits,
                 uint8_t& stopBits, bool fromHardware);
void UartSetModemControl(PortRecord* port, bool dtr, bool rts);
void UartGetModemControl(PortRecord* port, bool& dtr, bool& rts);
bool UartGetChar(PortRecord* port, uint8_t& ch);
bool UartPeekChar(PortRecord* port, uint8_t& ch, uint16_t index);
void UartPutChar(PortRecord* port, uint8_t ch);
void UartStartTransmit(PortRecord* port);
bool UartCharReady(PortRecord* port);
bool UartTransmitReady(PortRecord* port);
void UartSendBreak(PortRecord* port);
void UartActivatePort(PortRecord* port, bool hookVector);
void UartDeactivatePort(PortRecord* port, bool restoreVector);
void UartSavePortState(PortRecord* port, UartState& state);
void UartRestorePortState(PortRecord* port, UartState& state);
uint8_t UartGetLineStatus(PortRecord* port);
uint8_t UartGetModemStatus(PortRecord* port);
void UartSetHardwareFlow(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt,
                         uint16_t mode);
uint8_t UartGetHardwareFlowState(PortRecord* port);
void UartSetSoftwareFlow(PortRecord* port, bool enable, uint16_t stopAt, uint16_t resumeAt,
                         uint8_t mode);
uint8_t UartGetSoftwareFlowState(PortRecord* port);
void UartSetFlowChars(PortRecord* port, uint8_t xonChar, uint8_t xoffChar, bool forceResume);
void UartGetBufferStatus(PortRecord* port, uint16_t& inFree, uint16_t& outFree, uint16_t& inUsed,
                         uint16_t& outUsed);
void UartFlushBuffers(PortRecord* port, bool input, bool output);
void UartSetPortResources(uint8_t comIndex, uint16_t base, uint8_t irq, uint8_t vector);

}  // namespace vaskor::uart
