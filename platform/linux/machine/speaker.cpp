// The PC speaker: it counts the tones it starts; the sysop's terminal turns them into bells
// (see terminal_session.cpp). Nothing here ever waits.
#include "platform/linux/machine/speaker.h"

#include "platform/linux/runtime/power_on.h"
#include "platform/video.h"

namespace platform {
namespace {

bool sounding = false;
int bells = 0;

}  // namespace

void Sound(uint16_t) {
  if (sounding) return;  // a change of pitch is the same tone to a terminal
  sounding = true;
  ++bells;
}

void NoSound() {
  sounding = false;
}

namespace host {
int BellCount() {
  return bells;
}
void ResetSpeaker() {
  sounding = false;
  bells = 0;
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetSpeaker};
}  // namespace host

}  // namespace platform
