// The host's monotonic time, for deadlines and pacing that must not jump when the wall
// clock is set. Internal to the Linux platform.
#pragma once

#include <time.h>

#include <cstdint>

namespace platform::host {

// Microseconds since an arbitrary point; only differences mean anything.
inline int64_t MonotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000 + ts.tv_nsec / 1000;
}

}  // namespace platform::host
