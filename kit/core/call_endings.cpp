#include "kit/core/call_endings.h"

#include "comm/port_layer.h"
#include "kit/console/text_helpers.h"
#include "kit/core/bbs_records.h"
#include "kit/core/door.h"
#include "kit/core/settings.h"
#include "kit/output/display_file.h"
#include "kit/output/writers.h"
#include "kit/shell/exit_codes.h"
#include "platform/console_output.h"
#include "platform/runtime.h"

namespace vaskor {

bool CallerOutputDropped = false;
bool CallEnding = false;

void DropCallerOutput() {
  CallerOutputDropped = true;
  if (PortHandle != nullptr) FlushOutput(PortHandle);
}

// The caller is gone: the line goes to the console's standard output, where the sysop or
// the BBS can still read it after the door has ended, and the shutdown runs.
void EndOnCarrierLoss() {
  platform::WriteStandardOutput("No carrier..., Exiting with error level 99.\r\n");
  platform::Halt(kExitNoCarrier);
}

void EndOnTimeLimit() {
  CallEnding = true;
  SetColour(7, 0);
  NewLine();
  WriteText("Your time limit has expired, please call back tomorrow.");
  HangUpAndExit();
}

void EndOnInactivity() {
  CallEnding = true;
  DisplayFile(BbsConfig.DisplayFileDir() + "TIMEOUT", false);
  NewLine();
  PipeCodesEnabled = true;
  WriteText("|07Vaskor: Inactivity occured at " + TimeText('E'));
  WriteText(" on " + DateText('L') + ".");
  HangUpAndExit();
}

}  // namespace vaskor
