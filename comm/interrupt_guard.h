// Interrupts off for one scope, and back as they were at its end (CLI ... and the flag
// restored, as PUSHF/CLI/POPF does).
#pragma once

#include "platform/cpu.h"

namespace vaskor {

class InterruptsOff {
 public:
  InterruptsOff() : wasEnabled_(platform::InterruptsEnabled()) { platform::DisableInterrupts(); }
  // Takes over a step that its caller began by hand (DisableInterruptsSaving), with the flag
  // as the caller found it.
  explicit InterruptsOff(bool wasEnabled) : wasEnabled_(wasEnabled) {}
  ~InterruptsOff() {
    if (wasEnabled_) platform::EnableInterrupts();
  }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  bool wasEnabled_;
};

// The same step by hand, for a short path that calls nothing between the two and so keeps
// no saved flag across a call; one that does call hands the flag to an InterruptsOff.
inline bool DisableInterruptsSaving() {
  const bool wasEnabled = platform::InterruptsEnabled();
  platform::DisableInterrupts();
  return wasEnabled;
}
inline void RestoreInterrupts(bool wasEnabled) {
  if (wasEnabled) platform::EnableInterrupts();
}

}  // namespace vaskor
