#include "kit/core/send_wait.h"

#include "comm/port_layer.h"
#include "comm/tick_timer.h"
#include "kit/core/call_endings.h"
#include "kit/core/settings.h"
#include "kit/core/time_limit.h"

namespace vaskor {

namespace {

bool CarrierLost() {
  return CarrierCheck && !CarrierDetect(PortHandle);
}

void CheckHeldOutputLimits(const TickTimer& held) {
  if (TimeLimitEnforced && TimeLimitExpired(MinutesLeft())) {
    DropCallerOutput();
    EndOnTimeLimit();
  }
  if (ElapsedSecs(held) >= kOutputStallTimeout) {
    DropCallerOutput();
    EndOnInactivity();
  }
}

}  // namespace

void WaitForTransmitRoom() {
  if (TransmitReady(PortHandle)) return;
  // The port took its last byte no later than now: the stall is counted from here.
  TickTimer held;
  StartTimerSecs(held, kOutputStallTimeout);
  while (!TransmitReady(PortHandle)) {
    if (CarrierLost()) {
      DropCallerOutput();
      EndOnCarrierLoss();
    }
    if (ElapsedTicks(held) >= kCallerNotReadingTicks) CheckHeldOutputLimits(held);
    YieldTimeSlice();
  }
}

}  // namespace vaskor
