// The registered resets, run stage by stage.
#include "platform/linux/runtime/power_on.h"

#include <vector>

namespace platform::host {
namespace {

struct Registered {
  ResetStage stage;
  void (*reset)();
};

// Made on first use: the parts register while the program's objects are constructed, in no
// order between files.
std::vector<Registered>& Resets() {
  static std::vector<Registered> resets;
  return resets;
}

}  // namespace

PowerOnReset::PowerOnReset(ResetStage stage, void (*reset)()) {
  Resets().push_back({stage, reset});
}

void ResetToPowerOn() {
  for (ResetStage stage : {ResetStage::kHostResources, ResetStage::kEventLoop, ResetStage::kMemory,
                           ResetStage::kMachine}) {
    for (const Registered& registered : Resets())
      if (registered.stage == stage) registered.reset();
  }
}

}  // namespace platform::host
