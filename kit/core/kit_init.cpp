#include "kit/core/kit_init.h"

#include "comm/serial_library.h"
#include "kit/console/emulator.h"
#include "kit/core/door.h"
#include "kit/core/shared_text_file.h"
#include "kit/shell/command_resolution.h"
#include "kit/shell/swap_engine.h"

namespace vaskor {

void InitializeKit() {
  InitSerialLibrary();
  InitCommandResolution();
  InitCommandProcessor();
  InitSwapEngine();
  EmulatorReset();
  InitSharedTextFiles();
  InitKitCore();
}

}  // namespace vaskor
