// Asks the host's scheduler to run the door as soon as one of its waits ends. Internal to
// the Linux platform.
#pragma once

namespace platform::host {

// Once per process: a short scheduler slice for the door's thread (the fair scheduler's
// per-task slice), which keeps the scheduling policy and the niceness as they are. Nothing
// changes on a kernel without per-task slices or under another policy.
void AskForPromptWakeUps();

}  // namespace platform::host
