// The program's environment: the host environment as the machine was booted with it, entry
// by entry, in its order, COMSPEC settled.
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/linux/boot/machine_description.h"

namespace platform {

std::vector<std::string> ProgramEnvironment() {
  return host::BootedDescription().environment;
}

}  // namespace platform
