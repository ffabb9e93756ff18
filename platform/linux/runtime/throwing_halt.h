// A Halt that throws instead of ending the process, for a host that runs the kit more than
// once in one process (the test programs). Internal to the platform.
#pragma once

#include <cstdint>

namespace platform::host {

// With ThrowOnHalt(true), Halt (and RunError) run the exit chain, then throw HaltCalled with
// the exit code instead of ending the process.
struct HaltCalled {
  uint8_t code;
};
void ThrowOnHalt(bool enable);
// Forgets a termination signal that has come (its Halt threw), so the next test starts clean.
void ForgetTermination();

}  // namespace platform::host
