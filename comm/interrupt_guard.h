// Interrupts off for one scope, and back as they were at its end (CLI ... and the flag
// restored, as PUSHF/CLI/POPF does).
#pragma once

#include "platform/cpu.h"

namespace vaskor {

class InterruptsOff {
 public:
  InterruptsOff() : wasEnabled_(platform::InterruptsEnabled()) { platform::DisableInterrupts(); }
  ~InterruptsOff() {
    if (wasEnabled_) platform::EnableInterrupts();
  }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  bool wasEnabled_;
};

}  // namespace vaskor
