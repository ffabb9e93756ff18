// The PC speaker's part in the hot keys: a short confirming click and the two-second sweep
// that tells the sysop which way the kill-user flag went.
#include "comm/tick_timer.h"
#include "kit/sysop/hot_key_actions.h"
#include "platform/video.h"

namespace vaskor {

namespace {

constexpr uint16_t kBeepHertz = 200;
constexpr uint16_t kBeepMs = 5;
constexpr uint16_t kSweepLow = 2000, kSweepHigh = 4000;
constexpr uint16_t kSweepStepMs = 1;

}  // namespace

void ConfirmBeep() {
  platform::Sound(kBeepHertz);
  DelayMs(kBeepMs);
  platform::NoSound();
}

// Rising means the flag was just cleared, falling that it was just set.
void KillUserSweep(bool nowSet) {
  for (uint16_t step = 0; step <= kSweepHigh - kSweepLow; ++step) {
    platform::Sound(nowSet ? kSweepHigh - step : kSweepLow + step);
    DelayMs(kSweepStepMs);
  }
  platform::NoSound();
}

}  // namespace vaskor
