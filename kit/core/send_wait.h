// A byte sent to the caller, and the wait of the send while the port has no room for one
// more byte: the caller does not take what is sent (a full socket, CTS held low, a full host
// line). The call's limits hold meanwhile as they do in a key wait, so a caller who stops
// reading cannot hold the node.
#pragma once

#include <cstdint>

#include "comm/port_layer.h"
#include "kit/core/call_endings.h"
#include "kit/core/key_input.h"
#include "kit/core/settings.h"

namespace vaskor {

// How long the door's output may be held without the line taking a single byte before the
// call ends as an inactive one: a caller who reads nothing is as absent as one who types
// nothing, and the inactivity timeout is what the door allows that.
inline constexpr int32_t kOutputStallTimeout = kInactivityTimeout;

// Output held this long without the line taking a byte (about a second) means the caller is
// not reading: one who reads takes the next byte within a few character times, even at
// 300 bit/s or over a slow network. A send that waits less is only paced by the line, and
// its caller is told of the time limit at the next key wait, as designed.
inline constexpr int32_t kCallerNotReadingTicks = 18;

// WaitForTransmitRoom's wait itself, for a port that has just been found without room.
bool AwaitTransmitRoom();

// Returns once the port takes one more byte, giving the time slice away meanwhile. Each pass
// tests the carrier (with CarrierCheck); once the caller is not reading, also the time limit
// (with TimeLimitEnforced) and how long nothing has been taken. When one of them ends the
// call, what is queued for the caller is thrown away and the ending's texts reach the local
// screen only. While an ending writes its texts (CallEnding) only the carrier and the stall
// bound hold, and the bound gives up the caller's output without ending anew: the answer is
// then false, and nothing more is sent.
// Inline: every byte sent to the caller asks, and the port nearly always has room at once.
inline bool WaitForTransmitRoom() {
  return TransmitReady(PortHandle) || AwaitTransmitRoom();
}

// One byte into the port's output ring once it has room. No port open: there is no caller
// to send to; output given up at an ending goes nowhere. Inline: the writers send every byte
// through it.
inline void SendRemoteChar(uint8_t ch) {
  if (PortHandle == nullptr || CallerOutputDropped) return;
  if (WaitForTransmitRoom()) PutChar(PortHandle, ch);
}

}  // namespace vaskor
