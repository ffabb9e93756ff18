// The PC speaker: a tone becomes one terminal bell (at most one in a short interval, so a
// sweep of tones is one bell) or nothing when headless; nothing here ever waits.
#include <time.h>

#include "platform/linux/terminal/host_console.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/video.h"

namespace platform {
namespace {

constexpr int64_t kBellIntervalMicros = 250'000;
int64_t last_bell = -kBellIntervalMicros;
bool sounding = false;
int bells = 0;

int64_t MonotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000 + ts.tv_nsec / 1000;
}

}  // namespace

void Sound(uint16_t) {
  if (sounding) return;  // a change of pitch is the same tone to a terminal
  sounding = true;
  ++bells;
  const int64_t now = MonotonicMicros();
  if (now - last_bell < kBellIntervalMicros) return;
  last_bell = now;
  host::RingTerminalBell();
}

void NoSound() {
  sounding = false;
}

namespace host {
int BellCount() {
  return bells;
}
}  // namespace host

}  // namespace platform
