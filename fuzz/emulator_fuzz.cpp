// Fuzzes the local ANSI emulator: any bytes, split into writes at any points, must leave
// the parser within its bounds and the cursor inside the window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/console/emulator.h"
#include "kit/console/emulator_state.h"
#include "platform/video.h"
// The fuzzers are tests: they reach the platform's test hooks as the tests do.
#include "platform/linux/testing/test_hooks.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckState() {
  using namespace vaskor::emulator;
  Check(state.pendingCount <= kMaxPending);
  Check(state.parameterCount >= 1 && state.parameterCount <= kMaxParameters);
  for (const ParameterText& text : state.text) Check(text.length <= kMaxDigits);
  platform::TextWindow w = platform::GetWindow();
  Check(platform::WhereX() >= 1 && platform::WhereX() <= w.right - w.left + 1);
  Check(platform::WhereY() >= 1 && platform::WhereY() <= w.bottom - w.top + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    platform::SetWindow(1, 1, 80, 25);
    vaskor::EmulatorReset();
    // The bell's tones would take a quarter second of host time each: on the test clock
    // their delays pass at once.
    platform::host::SetTestClock(2026, 12, 23, 12, 0, 0);
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  // The first byte picks the write size, so sequences are split across writes as well.
  size_t chunk = 1 + data[0] % 16;
  for (size_t at = 1; at < size; at += chunk) {
    size_t n = size - at < chunk ? size - at : chunk;
    vaskor::LocalWrite(std::string(reinterpret_cast<const char*>(data + at), n));
    CheckState();
  }
  return 0;
}
