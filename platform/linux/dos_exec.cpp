// DOS program execution as host processes.
#include "platform/dos_exec.h"

namespace platform {

uint16_t DosExecute(uint16_t, uint16_t, uint16_t, uint16_t) {
  return 2;
}
uint16_t DosTerminationStatus() {
  return 0;
}
uint16_t DosParseFileName(const char*, uint8_t* fcb) {
  for (int i = 0; i < 16; ++i) fcb[i] = 0;
  return 0;
}

}  // namespace platform
