// The swap engine.
#include "kit/shell/swap_engine.h"

#include "kit/shell/command_resolution.h"

namespace vaskor {

SwapState Swap;

int16_t PrepareSwap(uint16_t, const std::string&) {
  return -1;
}

uint16_t DoSpawn(uint16_t, const std::string&, const std::string&, uint16_t, const uint8_t*,
                 const char*, const char*, const char*) {
  return kRunNoMedium;
}

uint16_t RunProgram(const std::string& program, const std::string&, uint16_t, uint16_t, bool) {
  InitCommandProcessor();
  std::string name = program;
  int16_t kind = FindProgram(name);
  if (kind <= 0) return static_cast<uint16_t>(kRunNotFound - kind);
  return kRunNoMedium;
}

void InitSwapEngine() {
  Swap = SwapState{};
}

}  // namespace vaskor
