// Every part of the platform that keeps state says how it goes back to power-on, where that
// state is defined: a PowerOnReset beside it registers the part's reset. A test process starts
// each test from the machine as the process loaded it by running them all (ResetToPowerOn),
// and a part added tomorrow is reset without a list that must remember it. Internal to the
// platform.
#pragma once

#include <cstdint>

namespace platform::host {

// The resets run stage by stage, in this order; within a stage, in the order they were
// registered.
enum class ResetStage : uint8_t {
  // What holds host resources (the terminal, descriptors, signal handlers, the lines): each
  // gives back the watches and timeouts it has on the event loop.
  kHostResources,
  // The event loop, emptied once nothing watches.
  kEventLoop,
  // The megabyte of real memory zeroed, before the parts that lay their data out in it.
  kMemory,
  // The modelled PC's devices and services, DOS and the run time.
  kMachine,
};

class PowerOnReset {
 public:
  PowerOnReset(ResetStage stage, void (*reset)());
};

// Every registered reset, stage by stage.
void ResetToPowerOn();

}  // namespace platform::host
