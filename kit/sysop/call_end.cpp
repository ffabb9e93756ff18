// Hang-up and lock-out: the line is dropped (in remote mode) and the door ends with exit
// code 0 through the exit chain, which writes the caller's record back.
#include "kit/core/bbs_records.h"
#include "kit/core/call_endings.h"
#include "kit/core/door.h"
#include "kit/output/display_file.h"
#include "kit/sysop/hot_key_actions.h"

namespace vaskor {

void HangUpCall() {
  CallEnding = true;
  HangUpAndExit();
}

// The level 0 reaches the BBS in the record written back at the end.
void LockOut() {
  CallEnding = true;
  DoorInfo.SetSecurityLevel(0);
  DisplayFile(BbsConfig.DisplayFileDir() + "LOCKOUT", false);
  HangUpAndExit();
}

}  // namespace vaskor
