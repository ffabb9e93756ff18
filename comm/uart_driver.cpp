// Installing the UART driver in the table of driver operations.
#include "comm/uart_driver.h"

#include "comm/uart_internal.h"

namespace vaskor {

// Points the shared PortOps table at the UART functions, so operations called through it reach
// this driver until something else assigns the table. InitUartDriver does this at start-up and
// also marks the interrupt entries free.
void UseUartDriver() {
  using namespace uart;
  // The whole table is replaced at once: an operation left out here would fall back to
  // PortOpsTable's own default, not to the previous driver's function.
  PortOps = PortOpsTable{
      .OpenPortFull = &UartOpenPortFull,
      .OpenPort = &UartOpenPort,
      .ClosePort = &UartClosePort,
      .SetLine = &UartSetLine,
      .GetLine = &UartGetLine,
      .SetModemControl = &UartSetModemControl,
      .GetModemControl = &UartGetModemControl,
      .GetChar = &UartGetChar,
      .PeekChar = &UartPeekChar,
      .PutChar = &UartPutChar,
      .StartTransmit = &UartStartTransmit,
      .CharReady = &UartCharReady,
      .TransmitReady = &UartTransmitReady,
      .SendBreak = &UartSendBreak,
      .ActivatePort = &UartActivatePort,
      .DeactivatePort = &UartDeactivatePort,
      .SavePortState = &UartSavePortState,
      .RestorePortState = &UartRestorePortState,
      .ReportError = &ReportPortError,
      .GetLineStatus = &UartGetLineStatus,
      .GetModemStatus = &UartGetModemStatus,
      .SetHardwareFlow = &UartSetHardwareFlow,
      .GetHardwareFlowState = &UartGetHardwareFlowState,
      .SetSoftwareFlow = &UartSetSoftwareFlow,
      .GetSoftwareFlowState = &UartGetSoftwareFlowState,
      .SetFlowChars = &UartSetFlowChars,
      .GetBufferStatus = &UartGetBufferStatus,
      .FlushBuffers = &UartFlushBuffers,
      .SetPortResources = &UartSetPortResources,
  };
}

// The entry addresses are fixed; no port holds one yet.
void InitUartDriver() {
  // Must come after InitPortRegistry, which refills PortOps with the defaults.
  UseUartDriver();
  // Only the flags change; no port is closed, so none may be open.
  for (bool& inUse : uart::EntryInUse) inUse = false;
}

}  // namespace vaskor
