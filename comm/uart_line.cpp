// Line settings through the divisor latch and line control, the modem-control lines, the
// break, and the status registers.
#include "comm/comm_status.h"
#include "comm/interrupt_guard.h"
#include "comm/uart_internal.h"

namespace vaskor::uart {

namespace {

constexpr int32_t kClock = 115200;  // 1.8432 MHz / 16
constexpr int32_t kMinBaud = 10, kMaxBaud = 115200;
constexpr int kTransmitterPolls = 30000;

constexpr uint8_t kParityBits[] = {0x00, 0x08, 0x18, 0x28, 0x38};  // none odd even mark space
constexpr uint8_t kStopBitsTwo = 0x04;

uint8_t LineControl(uint8_t parity, uint8_t dataBits, uint8_t stopBits) {
  uint8_t value = 0;
  if (parity < sizeof kParityBits) value |= kParityBits[parity];
  if (dataBits >= 5 && dataBits <= 8) value |= dataBits - 5;
  if (stopBits == 2) value |= kStopBitsTwo;
  return value;
}

// Line control bits 5..3 back to a parity code: 0, 2, 4, 6 none; 1 odd; 3 even; 5 mark; 7 space.
uint8_t ParityOf(uint8_t lcr) {
  const uint8_t bits = (lcr >> 3) & 0x07;
  if (!(bits & 0x01)) return 0;
  return (bits >> 1) + 1;
}

void WaitTransmitHolding(PortRecord* port) {
  while (!(Read(port, kLsr) & kLsrThre)) {
  }
}

}  // namespace

void UartSetLine(PortRecord* port, int32_t baud, uint8_t parity, uint8_t dataBits,
                 uint8_t stopBits) {
  CommStatus = 0;
  if (baud != 0) {
    if (baud < kMinBaud || baud > kMaxBaud) {
      ReportPortError(port, kBadBaud + kErrorClass);
      return;
    }
    const uint16_t divisor = uint16_t(kClock / baud);
    InterruptsOff off;
    Write(port, kLcr, kLcrDlab);
    Write(port, kDll, divisor & 0xFF);
    Write(port, kDlm, divisor >> 8);
    Write(port, kLcr, port->LineControlImage);
    port->Baud = baud;
  }
  port->LineControlImage = LineControl(parity, dataBits, stopBits);
  Write(port, kLcr, port->LineControlImage);
  port->Parity = parity;
  port->DataBits = dataBits;
  port->StopBits = stopBits;
  if (baud != 0) {
    port->LineStatusImage = Read(port, kLsr);
    port->ModemStatusImage = Read(port, kMsr);
    Read(port, kRbrThr);
    Read(port, kIirFcr);
  }
}

void UartGetLine(PortRecord* port, int32_t& baud, uint8_t& parity, uint8_t& dataBits,
                 uint8_t& stopBits, bool fromHardware) {
  if (fromHardware) {
    uint8_t lcr, low, high;
    {
      InterruptsOff off;
      // Let the last character leave before the latch is opened, but not forever.
      for (int polls = 0; polls < kTransmitterPolls && !(Read(port, kLsr) & kLsrTemt); ++polls) {
      }
      lcr = Read(port, kLcr);
      Write(port, kLcr, lcr | kLcrDlab);
      low = Read(port, kDll);
      high = Read(port, kDlm);
      Write(port, kLcr, lcr);
    }
    const uint16_t divisor = uint16_t(low | (high << 8));
    port->Baud = divisor == 0 ? kClock : kClock / divisor;
    port->DataBits = (lcr & 0x03) + 5;
    port->StopBits = (lcr & kStopBitsTwo) ? 2 : 1;
    port->Parity = ParityOf(lcr);
  }
  baud = port->Baud;
  parity = port->Parity;
  dataBits = port->DataBits;
  stopBits = port->StopBits;
}

void UartSetModemControl(PortRecord* port, bool dtr, bool rts) {
  port->ModemControlImage = kMcrOut2 | (dtr ? kMcrDtr : 0) | (rts ? kMcrRts : 0);
  Write(port, kMcr, port->ModemControlImage);
}

void UartGetModemControl(PortRecord* port, bool& dtr, bool& rts) {
  port->ModemControlImage = Read(port, kMcr);
  dtr = (port->ModemControlImage & kMcrDtr) != 0;
  rts = (port->ModemControlImage & kMcrRts) != 0;
}

// A zero byte first, so the break starts after a whole character time of space.
void UartSendBreak(PortRecord* port) {
  CommStatus = 0;
  const uint8_t lcr = Read(port, kLcr);
  InterruptsOff off;
  WaitTransmitHolding(port);
  Write(port, kRbrThr, 0);
  WaitTransmitHolding(port);
  Write(port, kLcr, lcr | kLcrBreak);
  while (!(Read(port, kLsr) & kLsrTemt)) {
  }
  Write(port, kLcr, lcr);
}

uint8_t UartGetLineStatus(PortRecord* port) {
  port->LineStatusImage = Read(port, kLsr);
  return port->LineStatusImage;
}

// The image as the interrupt routine keeps it, change bits included.
uint8_t UartGetModemStatus(PortRecord* port) {
  return port->ModemStatusImage;
}

}  // namespace vaskor::uart
