// The test process's own description, kept for the tests that boot again from a changed copy.
#include "platform/linux/testing/boot_hooks.h"

#include "platform/linux/boot/environment_reader.h"

namespace platform::host::test {

const MachineDescription& StartDescription() {
  static const MachineDescription description = ReadHostDescription();
  return description;
}

void Boot() {
  BootMachine(StartDescription());
}

}  // namespace platform::host::test
