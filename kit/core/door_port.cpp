// Opening the caller's port in remote mode: the driver the BBS asks for, the port as the
// BBS left it (its line settings stay), 5000-byte rings and RTS/CTS flow control.
#include <string>

#include "comm/comm_status.h"
#include "comm/fossil_driver.h"
#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "kit/core/bbs_files.h"
#include "kit/core/bbs_records.h"
#include "kit/core/carrier.h"
#include "kit/core/door.h"
#include "kit/core/settings.h"
#include "kit/core/sysop_note.h"
#include "kit/shell/exit_codes.h"
#include "modem/modem.h"
#include "platform/sysop_notes.h"

namespace vaskor {

namespace {

constexpr uint8_t kFossilCommDriver = 3;
constexpr uint16_t kPortBufferSize = 5000;
constexpr uint8_t kFifoTriggerLevel = 8;
// FOSSIL: PutChar waits for room, and an output count one short of empty reads as empty.
constexpr uint16_t kFossilPortOptions = kOptWaitingTransmit | kOptCountCorrection;
constexpr uint16_t kFlowStopAt = 4000, kFlowResumeAt = 500;
constexpr uint16_t kFlowRtsCts = kHwFlowRts | kHwFlowCts;
constexpr uint8_t kUartPorts = 8;  // COM1 to COM8; the open itself refuses any other

// The BBS may name its own IRQ and base address for the UART.
void ApplyUartOverrides(uint8_t comIndex) {
  uint8_t irq = BbsConfig.UartIrq();
  uint16_t base = BbsConfig.UartBaseAddress();
  uint8_t vector = IrqVector(irq);
  if (irq != 0 && base != 0 && vector != 0) SetPortResources(comIndex, base, irq, vector);
}

// A 16550 whose FIFO the BBS left off gets it on, receive trigger at 8 bytes.
void PrepareFifo(uint8_t comIndex) {
  uint16_t base = UartBase(comIndex);
  UartType(base, false);  // its FIFO probe matters, not its answer
  if (!FifoEnabled(base)) SetFifo(base, true, kFifoTriggerLevel);
}

// Why the caller's port did not open, in the sysop's terms, and what to set.
std::string PortFailureNote(uint8_t comPort, uint16_t status) {
  const std::string com = "COM" + std::to_string(comPort);
  const std::string record = FileNameOf(DoorInfoFileName()) + " names " + com;
  const std::string base = std::to_string(status % kErrorClass);
  switch (status % kErrorClass) {
    case kNoUart:
      if (comPort < 1 || comPort > kUartPorts)
        return record + ", and there are only COM1 to COM8 (serial library status " + base +
               "): the record's ComPort is wrong";
      return record + " and no UART answers at its address (serial library status " + base +
             "): " + platform::ComWiringAdvice(comPort);
    case kNoFossil:
      return record +
             " through a FOSSIL driver (CommDriver 3) and none answers INT 14h "
             "(serial library status " +
             base + "): set VASKOR_FOSSIL=1 and wire " + com;
    default:
      return com + " could not be opened (serial library status " + base + ")";
  }
}

}  // namespace

uint8_t IrqVector(uint8_t irq) {
  if (irq >= 2 && irq <= 7) return static_cast<uint8_t>(0x08 + irq);
  if (irq >= 8 && irq <= 15) return static_cast<uint8_t>(0x70 + (irq - 8));
  return 0;
}

void OpenDoorPort() {
  PortHandle = nullptr;
  if (DoorInfo.CommDriver() == kFossilCommDriver) {
    UseFossilDriver();
    UsingUart = false;
  } else {
    UseUartDriver();
    UsingUart = true;
  }
  CarrierCheck = true;
  uint8_t comIndex = static_cast<uint8_t>(DoorInfo.ComPort() - 1);
  if (UsingUart && comIndex < kUartPorts) {
    ApplyUartOverrides(comIndex);
    PrepareFifo(comIndex);
  }
  OpenPort(PortHandle, comIndex, kPortBufferSize, kPortBufferSize);
  if (CommStatus != 0)
    FatalExit(PortFailureExitCode(CommStatus), "Failed to open port...",
              PortFailureNote(DoorInfo.ComPort(), CommStatus));
  if (CarrierLost()) FatalExit(kExitNoCarrier, "No carrier...");
  // The port's timed waits (the drain at shutdown and before a shell) end when the caller is
  // gone: what is still queued has nobody to reach.
  PortHandle->AbortCheck = &CarrierLost;
  if (!UsingUart) SetPortOptions(PortHandle, kFossilPortOptions);
  SetDtr(PortHandle, true);
  SetRts(PortHandle, true);
  EnableHardwareFlow(PortHandle, kFlowStopAt, kFlowResumeAt, kFlowRtsCts);
  ModemHandle = CreateModem(PortHandle);
  if (PortOptionsSet(PortHandle, kOptDropOnClose)) ClearPortOptions(PortHandle, kOptDropOnClose);
}

}  // namespace vaskor
