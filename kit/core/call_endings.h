// The endings a call's limits bring: carrier loss, the time limit and inactivity. A key wait
// ends the call with the texts of each ending on both sides; a caller who has stopped reading
// gets no texts: what is queued for the caller is thrown away first and the ending's texts
// reach the local screen only. The shutdown then writes the records back as on every end.
#pragma once

namespace vaskor {

// Set once the caller's output has been given up: nothing more is sent to the caller.
extern bool CallerOutputDropped;
// Set by every ending that has texts to write or a line to drop (the time limit, inactivity,
// and the sysop's throw-out, hang-up and lock-out) before it starts: the call is over
// already, and what is left is to tell the caller if he still reads. A limit reached
// meanwhile ends nothing anew, so the call ends as the ending that began.
extern bool CallEnding;

// Throws away what is queued for the caller and sends nothing more: for an ending reached
// while the caller does not take what is sent.
void DropCallerOutput();

// "No carrier..., Exiting with error level 99." on the local console, exit code 99.
[[noreturn]] void EndOnCarrierLoss();
// "Your time limit has expired, please call back tomorrow.", hang-up, exit code 0.
[[noreturn]] void EndOnTimeLimit();
// The board's TIMEOUT screen and "Vaskor: Inactivity occured at ...", hang-up, exit code 0.
[[noreturn]] void EndOnInactivity();

}  // namespace vaskor
