// The door's check of its set-up (quendril --check): run where the BBS runs the door, with
// its environment and switches, it says what a call would use and what is wrong, one line
// per fact or fault, and starts no call: it opens no line, writes no file, and reads the
// BBS's records for a look only.
#pragma once

namespace quendril {

// After platform::InitializeForCheck. The exit code: 0 when a call would run as the records
// say (a local call, or a remote one on a wired COM port), 1 otherwise.
int CheckDoor();

}  // namespace quendril
