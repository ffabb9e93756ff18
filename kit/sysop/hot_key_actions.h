// The actions behind the sysop's hot keys, one concept per file. Not for use outside
// kit/sysop.
#pragma once

#include <cstdint>

namespace vaskor {

// Speaker effects.
void ConfirmBeep();
// The kill-user sweep: up from 2000 Hz when the flag is cleared, down from 4000 Hz when it
// is set.
void KillUserSweep(bool nowSet);

// The caller's counters, held within their ranges, with the bar cells refreshed.
void ChangeSecurityLevel(int32_t delta);
void ChangeCallMinutes(int32_t delta);
void ToggleVip();
void ToggleKillUser();

void SendBell();
void SendLineNoise();
void ClearCallerScreen();
void SysopChat(uint8_t& key);
void TypeFilePrompt();

// These end the door and never return.
[[noreturn]] void ThrowOut();
[[noreturn]] void HangUpCall();
[[noreturn]] void LockOut();

}  // namespace vaskor
