// Asks the host's scheduler to run the door as soon as one of its waits ends. Internal to
// the Linux platform.
#pragma once

namespace platform::host {

// Once per process: a short scheduler slice for the door's thread (the fair scheduler's
// per-task slice), which keeps the scheduling policy and the niceness as they are, and a
// timer slack of a microsecond. The slice stays as it is on a kernel without per-task slices
// or under another policy.
void AskForPromptWakeUps();

}  // namespace platform::host
