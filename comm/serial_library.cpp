#include "comm/serial_library.h"

#include "comm/comm_status.h"
#include "comm/fossil_driver.h"
#include "comm/port_layer.h"
#include "comm/tick_timer.h"
#include "comm/uart_driver.h"

namespace vaskor {

void InitSerialLibrary() {
  InitCommUtilities();
  InitPortRegistry();  // installs CloseAllPorts as an exit step
  InitFossilDriver();
  InitUartDriver();  // the UART driver becomes the default
  InitTimers();
  InitPortLayer();
}

void ResetSerialLibrary() {
  CommStatus = 0;
  ResetPortRegistry();
  ResetUartDriver();
}

}  // namespace vaskor
