#include "kit/core/send_wait.h"

#include "comm/port_layer.h"
#include "comm/tick_timer.h"
#include "kit/core/call_endings.h"
#include "kit/core/carrier.h"
#include "kit/core/settings.h"
#include "kit/core/time_limit.h"

namespace vaskor {

namespace {

// Once the caller is not reading: true when his output is given up.
bool HeldOutputLimitReached(const TickTimer& held) {
  if (!CallEnding && TimeLimitEnforced && TimeLimitExpired(MinutesLeft())) {
    DropCallerOutput();
    EndOnTimeLimit();
  }
  if (ElapsedSecs(held) < kOutputStallTimeout) return false;
  DropCallerOutput();
  if (!CallEnding) EndOnInactivity();
  return true;
}

}  // namespace

// The port was found without room: it took its last byte no later than now, so the stall is
// counted from here.
bool AwaitTransmitRoom() {
  TickTimer held;
  StartTimerSecs(held, kOutputStallTimeout);
  while (!TransmitReady(PortHandle)) {
    if (CarrierLost()) {
      DropCallerOutput();
      EndOnCarrierLoss();
    }
    if (ElapsedTicks(held) >= kCallerNotReadingTicks && HeldOutputLimitReached(held)) return false;
    YieldTimeSlice();
  }
  return true;
}

}  // namespace vaskor
