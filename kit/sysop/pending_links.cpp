// FIXME: stand-ins until the timers, the key reader, the door's exit and file display are
// in; each is replaced by its real file then.
#include "kit/output/writers.h"
#include "kit/sysop/hot_key_actions.h"
#include "platform/runtime.h"

namespace vaskor {

void ChangeSecurityLevel(int32_t) {}
void ChangeCallMinutes(int32_t) {}
void SysopChat(uint8_t&) {}
void TypeFilePrompt() {}

void HangUpCall() {
  platform::Halt(0);
}

void LockOut() {
  platform::Halt(0);
}

}  // namespace vaskor
