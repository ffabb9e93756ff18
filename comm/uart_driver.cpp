// Installing the UART driver in the table of driver operations.
#include "comm/uart_driver.h"

#include "comm/uart_internal.h"

namespace vaskor {

void UseUartDriver() {
  using namespace uart;
  PortOps = PortOpsTable{
      &UartOpenPortFull,
      &UartOpenPort,
      &UartClosePort,
      &UartSetLine,
      &UartGetLine,
      &UartSetModemControl,
      &UartGetModemControl,
      &UartGetChar,
      &UartPeekChar,
      &UartPutChar,
      &UartStartTransmit,
      &UartCharReady,
      &UartTransmitReady,
      &UartSendBreak,
      &UartActivatePort,
      &UartDeactivatePort,
      &UartSavePortState,
      &UartRestorePortState,
      &ReportPortError,
      &UartGetLineStatus,
      &UartGetModemStatus,
      &UartSetHardwareFlow,
      &UartGetHardwareFlowState,
      &UartSetSoftwareFlow,
      &UartGetSoftwareFlowState,
      &UartSetFlowChars,
      &UartGetBufferStatus,
      &UartFlushBuffers,
      &UartSetPortResources,
  };
}

// The entry addresses are fixed; no port holds one yet.
void InitUartDriver() {
  UseUartDriver();
  for (bool& inUse : uart::EntryInUse) inUse = false;
}

}  // namespace vaskor
