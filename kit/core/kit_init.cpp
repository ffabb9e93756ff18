#include "kit/core/kit_init.h"

#include "comm/comm_status.h"
#include "comm/fossil_driver.h"
#include "comm/port_layer.h"
#include "comm/tick_timer.h"
#include "comm/uart_driver.h"
#include "kit/console/emulator.h"
#include "kit/core/door.h"
#include "kit/core/shared_text_file.h"
#include "kit/shell/command_resolution.h"
#include "kit/shell/swap_engine.h"

namespace vaskor {

void InitializeKit() {
  InitCommUtilities();
  InitPortRegistry();  // installs CloseAllPorts as an exit step
  InitFossilDriver();
  InitUartDriver();  // the UART driver becomes the default
  InitTimers();
  InitPortLayer();
  InitCommandResolution();
  InitCommandProcessor();
  InitSwapEngine();
  EmulatorReset();
  InitSharedTextFiles();
  InitKitCore();
}

}  // namespace vaskor
