// Throwing the caller out: a farewell and a countdown, then back to the BBS with exit code 1.
// The line is kept, so the caller lands in the BBS again; the exit chain writes the
// caller's record back.
#include <string>

#include "comm/tick_timer.h"
#include "kit/console/control_characters.h"
#include "kit/core/bbs_records.h"
#include "kit/core/call_endings.h"
#include "kit/output/writers.h"
#include "kit/shell/exit_codes.h"
#include "kit/sysop/hot_key_actions.h"
#include "platform/runtime.h"

namespace vaskor {

namespace {

constexpr uint16_t kCountdownMs = 200;
constexpr uint8_t kWhite = 15, kBlack = 0;

}  // namespace

void ThrowOut() {
  CallEnding = true;
  SetColour(kWhite, kBlack);
  ClearScreen();
  WriteLine(std::string(1, kBel));
  WriteLine("The Sysop is throwing you out of the door!");
  WriteLine("Standby as control returns to " + BbsConfig.BoardName());
  for (int n = 5; n >= 1; --n) {
    WriteText(std::to_string(n) + " ");
    DelayMs(kCountdownMs);
  }
  WriteText("Poff!");
  platform::Halt(kExitThrownOut);
}

}  // namespace vaskor
