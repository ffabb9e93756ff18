// The call clock and every key the door reads. A key wait is also the kit's supervisor: it
// watches the carrier, the caller's time limit and inactivity, offers local keys to the
// sysop's hot keys and gives idle time back to the host.
#pragma once

#include <cstdint>

#include "kit/core/key_codes.h"

namespace vaskor {

extern int16_t CallMinutes;  // minutes allowed for this call (TimeLeft of the door record)
extern uint8_t CallStartHour, CallStartMinute;
extern bool KeyFromRemote;    // the last key did not come from the local keyboard
extern bool TwoMinuteWarned;  // the two-minute warning has been shown in this run
extern bool InactivityWarned;
// The values above and the inactivity timer as the program loaded them (for tests that start
// clean).
void ResetKeyInput();

inline constexpr int32_t kInactivityTimeout = 180;  // seconds
inline constexpr int32_t kInactivityWarning = 120;  // seconds

int16_t MinutesLeft();
// The key code of a BIOS key word (AL character, AH scan code), extended keys folded.
uint8_t FoldLocalKey(uint16_t keyWord);
uint8_t ReadLocalKey();
bool KeyAvailable();
uint8_t ReceiveRemoteChar();
// SendRemoteChar is in send_wait.h, with the wait it makes.
void YieldTimeSlice();
uint8_t WaitKey();
uint8_t GetKey();

}  // namespace vaskor
