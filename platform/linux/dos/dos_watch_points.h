// What a host watching the DOS services from inside the process (the test programs) can
// count and hook. Internal to the platform.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::host {

// Opens refused for another open's sharing mode (error 32) since the last reset: the kit's
// retries of a file the BBS holds, counted.
int32_t SharingRefusals();

// Called as each child program starts, with the machine as the child finds it (its
// interrupt vectors, its memory); none after a reset.
void SetChildStartHook(std::function<void()> hook);

}  // namespace platform::host
