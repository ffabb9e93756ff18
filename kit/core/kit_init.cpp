/*
 * Two fixed call lists over the kit's modules, one to bring them up and one to put their state
 * back. Neither list looks at a result, so a step that fails has to deal with it by itself.
 */
#include "kit/core/kit_init.h"

#include "comm/serial_library.h"
#include "kit/console/emulator.h"
#include "kit/console/text_helpers.h"
#include "kit/core/bbs_files.h"
#include "kit/core/call_clock.h"
#include "kit/core/door.h"
#include "kit/core/key_input.h"
#include "kit/core/settings.h"
#include "kit/core/shared_text_file.h"
#include "kit/shell/command_resolution.h"
#include "kit/shell/swap_engine.h"
#include "kit/sysop/hot_keys.h"
#include "kit/sysop/shell_access.h"
#include "kit/sysop/status_bar.h"

namespace vaskor {

void InitKit() {
  InitSerialLibrary();
  InitCommandResolution();
  InitCommandProcessor();
  InitSwapEngine();
  EmulatorReset();
  InitSharedTextFiles();
  InitKitCore();
}

void ResetKit() {
  ResetSerialLibrary();
  ResetCommandResolution();
  ResetSwapEngine();
  ResetSettings();
  ResetEmulatorState();
  ResetCursorShape();
  // The same call stands in both lists, so it has to work over state already in use as well as at
  // a first start.
  InitSharedTextFiles();
  ResetKitCore();
  ResetKeyInput();
  ResetCallClock();
  ResetConferenceLookup();
  ResetStatusBar();
  ResetScreenLines();
  ResetShellAccess();
  ResetLineNoise();
}

}  // namespace vaskor
