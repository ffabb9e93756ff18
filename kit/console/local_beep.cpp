// The local bell: two falling tones on the PC speaker.
#include "kit/console/emulator.h"
#include "platform/video.h"

namespace vaskor {

void LocalBeep() {
  platform::Sound(400);
  // FIXME: the tones need the calibrated millisecond wait of the timers.
  platform::Sound(300);
  platform::NoSound();
}

}  // namespace vaskor
