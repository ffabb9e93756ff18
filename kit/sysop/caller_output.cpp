// Hot keys that only send something to the caller (and, as every write, to the local
// screen): the bell, a burst of line noise, a cleared screen.
#include <optional>
#include <random>
#include <string>

#include "kit/console/control_characters.h"
#include "kit/output/writers.h"
#include "kit/sysop/hot_key_actions.h"
#include "kit/sysop/hot_keys.h"
#include "platform/clock.h"

namespace vaskor {

namespace {

constexpr uint32_t kNoiseLengthRange = 15, kShortestNoise = 8;     // 8 to 22 characters
constexpr uint32_t kNoiseCharacterRange = 222, kLowestNoise = 33;  // codes 33 to 254

// Seeded at its first use from the clock, so that each run sends other noise.
std::optional<std::minstd_rand> generator;

// A number below n.
uint32_t RandomBelow(uint32_t n) {
  if (!generator) generator.emplace(platform::ReadTickCount() + 1);
  return std::uniform_int_distribution<uint32_t>(0, n - 1)(*generator);
}

}  // namespace

void ResetLineNoise() {
  generator.reset();
}

void SendBell() {
  WriteText(std::string(1, kBel));
}

void SendLineNoise() {
  uint32_t count = RandomBelow(kNoiseLengthRange) + kShortestNoise;
  for (uint32_t i = 0; i < count; ++i) {
    WriteText(std::string(1, static_cast<char>(RandomBelow(kNoiseCharacterRange) + kLowestNoise)));
  }
}

void ClearCallerScreen() {
  ClearScreen();
}

}  // namespace vaskor
