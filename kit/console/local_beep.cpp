// The local bell: two falling tones on the PC speaker.
#include "comm/tick_timer.h"
#include "kit/console/emulator.h"
#include "platform/video.h"

namespace vaskor {

void LocalBeep() {
  platform::Sound(400);
  DelayMs(150);
  platform::Sound(300);
  DelayMs(100);
  platform::NoSound();
}

}  // namespace vaskor
