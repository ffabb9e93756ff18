// Hooks for tests: the modelled PC booted (or booted again) from a description the test
// builds, in place of the one a real start reads from the environment. The test programs boot
// from StartDescription before every test (testing/host_reset.h, tests/support/test_main.cpp); a
// test that needs other settings (a mapped drive, a COM port's wiring, a clock, an environment
// entry) changes a copy of it and boots from that before the kit starts, since a boot lays the
// memory out afresh. Kit code never includes this header.
#pragma once

#include "platform/linux/boot/machine_boot.h"
#include "platform/linux/boot/machine_description.h"
#include "platform/linux/boot/start_up.h"

namespace platform::host::test {

// The machine the test process's environment describes, read once.
const MachineDescription& StartDescription();
// Boots from StartDescription.
void Boot();

// Boots from StartDescription with the changes the function makes to a copy of it.
template <typename Change>
void BootWith(Change change) {
  MachineDescription description = StartDescription();
  change(description);
  BootMachine(description);
}

}  // namespace platform::host::test
