#include "kit/core/key_input.h"

#include <string>

#include "comm/comm_status.h"
#include "comm/port_layer.h"
#include "comm/tick_timer.h"
#include "kit/console/control_characters.h"
#include "kit/core/call_clock.h"
#include "kit/core/call_endings.h"
#include "kit/core/carrier.h"
#include "kit/core/keyboard_buffer.h"
#include "kit/core/settings.h"
#include "kit/core/time_limit.h"
#include "kit/output/writers.h"
#include "kit/sysop/hot_keys.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"

namespace vaskor {

int16_t CallMinutes = 0;
uint8_t CallStartHour = 0, CallStartMinute = 0;
bool KeyFromRemote = true;
bool TwoMinuteWarned = false;
bool InactivityWarned = false;

namespace {

// How long a caller's ESC waits for the rest of a cursor sequence, in host time. A count of
// polls would be over at once on a fast host, long before the next bytes of a network caller
// arrive; 0.22 s (four timer ticks at the normal rate) covers a modem or a telnet round trip.
// The line's bytes take host time, whatever rate the machine's clock runs at.
constexpr uint64_t kEscapeSequenceMicros = 220'000;

TickTimer InactivityTimer;

// Shows a warning on the line above the cursor, from the cursor's column, and puts the
// cursor back where it was.
void ShowWarning(const std::string& text) {
  WriteText("\x1b[1A" + std::string(2, kBel) + text + "\x1b[1B\x1b[" + std::to_string(text.size()) +
            "D");
}

void StartWait() {
  KeyFromRemote = true;
  StartTimerSecs(InactivityTimer, kInactivityTimeout);
  InactivityWarned = false;
}

void CheckInactivityWarning() {
  if (ElapsedSecs(InactivityTimer) < kInactivityWarning || InactivityWarned) return;
  InactivityWarned = true;
  ShowWarning("Warning: Inactivity timeout in " +
              std::to_string(kInactivityTimeout - kInactivityWarning) + " sec.");
}

// Every check counts for the expiry rule, the one that shows the warning too.
void CheckTimeLimit() {
  if (!TimeLimitEnforced) return;
  const int16_t left = MinutesLeft();
  const bool expired = TimeLimitExpired(left);
  if (left == 2 && !TwoMinuteWarned) {
    TwoMinuteWarned = true;
    ShowWarning("Warning: Less then 2 minutes remaining for this call.");
  } else if (expired) {
    EndOnTimeLimit();
  }
}

void CheckInactivityTimeout() {
  if (ElapsedSecs(InactivityTimer) >= kInactivityTimeout) EndOnInactivity();
}

bool RemoteCharWaiting() {
  return !LocalMode && PortHandle != nullptr && CharReady(PortHandle);
}

// The caller's next byte of a sequence begun with ESC, if it comes within the brief wait; 0
// when none does (a NUL is none). Only the line is read: the sysop's keys are no part of what
// the caller's terminal sends, and a local key taken here would turn the caller's Esc into a
// key of the sysop's, so a sysop typing in the chat would keep the caller from ever leaving
// it. Local keys wait meanwhile, as type-ahead.
uint8_t NextSequenceByte() {
  const uint64_t end = platform::ReadHostMicroseconds() + kEscapeSequenceMicros;
  for (;;) {
    while (RemoteCharWaiting()) {
      const uint8_t byte = ReceiveRemoteChar();
      if (byte != 0) return byte;
    }
    const uint64_t now = platform::ReadHostMicroseconds();
    if (now >= end) return 0;
    platform::WaitHostMicroseconds(static_cast<uint32_t>(end - now));
  }
}

uint8_t CursorKey(uint8_t letter) {
  switch (letter) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return kKeyHome;
    case 'K':
      return kKeyEnd;
    default:
      return 0;
  }
}

uint8_t UpperKey(uint8_t key) {
  return key >= 'a' && key <= 'z' ? key - 32 : key;
}

}  // namespace

void ResetKeyInput() {
  CallMinutes = 0;
  CallStartHour = CallStartMinute = 0;
  KeyFromRemote = true;
  TwoMinuteWarned = false;
  InactivityWarned = false;
  InactivityTimer = TickTimer{};
}

// A call's minutes come from the call clock, which neither a step of the host's clock nor
// midnight moves; without a loaded record the minutes left count down from midnight by the
// local clock, as designed.
int16_t MinutesLeft() {
  const int start = CallStartHour * 60 + CallStartMinute;
  if (CallClockRunning()) return static_cast<int16_t>(CallMinutes + start - CallClockMinute());
  platform::DosTime now = platform::GetDosTime();
  int hour = now.hour;
  if (CallStartHour == 23 && hour == 0) hour = 24;  // a call that started before midnight
  int result = CallMinutes + CallStartMinute - now.minute - (hour - CallStartHour) * 60;
  return static_cast<int16_t>(result);
}

uint8_t FoldLocalKey(uint16_t keyWord) {
  uint8_t ch = keyWord & 0xFF;
  if (ch != 0) return ch;
  uint8_t s = keyWord >> 8;
  bool shifted = s == 0x0F || (s >= 0x10 && s <= 0x19) || (s >= 0x1E && s <= 0x26) ||
                 (s >= 0x2C && s <= 0x32) || (s >= 0x3B && s <= 0x44) || (s >= 0x47 && s <= 0x49) ||
                 s == 0x4B || s == 0x4D || (s >= 0x4F && s <= 0x7F);
  if (shifted) return static_cast<uint8_t>(s + 0x80);
  if (s >= 0x80 && s <= 0x8C) return static_cast<uint8_t>(s + 6);
  return s;
}

uint8_t ReadLocalKey() {
  return FoldLocalKey(platform::ReadKeyWord());
}

bool KeyAvailable() {
  return platform::KeyWaiting() || RemoteCharWaiting();
}

uint8_t ReceiveRemoteChar() {
  uint8_t ch = 0;
  if (PortHandle == nullptr) return ch;
  GetChar(PortHandle, ch);
  if (CommStatus != 0) FlushInput(PortHandle);  // a port error spoils what is queued behind
  return ch;
}

void YieldTimeSlice() {
  platform::Registers regs;
  regs.ax = 0x1000;  // INT 15h: release the time slice
  platform::CallInterrupt(0x15, regs);
  regs = platform::Registers{};
  regs.ax = 0x1680;  // INT 2Fh: idle call of a multitasking host
  platform::CallInterrupt(0x2F, regs);
}

uint8_t WaitKey() {
  uint8_t key = 0;
  StartWait();
  for (;;) {
    bool took = false;  // a byte was taken this pass, a NUL (no key) as well
    if (CarrierLost()) {
      EndOnCarrierLoss();
    } else if (platform::KeyWaiting()) {
      key = ReadLocalKey();
      took = true;
      KeyFromRemote = false;
      if (HandleSysopKey(key)) {  // a hot key starts a new wait
        key = 0;
        StartWait();
        continue;
      }
    } else if (RemoteCharWaiting()) {
      key = ReceiveRemoteChar();
      took = true;
    }
    // Only a pass that took nothing gives its time slice away: a release waits for the next
    // timer tick here, and bytes already queued (a caller's type-ahead, a paste, a run of
    // NULs) must not each cost one.
    if (!took) YieldTimeSlice();
    CheckInactivityWarning();
    CheckTimeLimit();
    CheckInactivityTimeout();
    if (key != 0) return key;
  }
}

uint8_t GetKey() {
  uint8_t key = WaitKey();
  if (KeyFromRemote && key == kKeyEsc) {
    if (const uint8_t next = NextSequenceByte(); next != 0) {
      key = next;
      if (key == '[') {
        // The final byte is the caller's too; one slower than the brief wait is waited for
        // as any key is.
        key = NextSequenceByte();
        if (key == 0) key = WaitKey();
        uint8_t folded = CursorKey(UpperKey(key));
        if (folded != 0) return folded;  // type-ahead is kept after a cursor key
      }
    }
  }
  FlushBiosKeyboard();
  return key;
}

}  // namespace vaskor
