// The host's settings read into a machine description: the VASKOR_* variables, SHELL,
// TMPDIR, and the environment the DOS environment block is made from. Internal to the Linux
// platform.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/boot/machine_description.h"

namespace platform::host {

// Describes the machine that an environment ("NAME=value" entries, in order) sets up. A value
// that cannot be used has the effect of none (a COM port stays unwired, the clock keeps the
// host's time) and a line of its own in the description's problems.
MachineDescription DescribeMachine(std::vector<std::string> environment);

// The process's environment, described: the one place the platform reads it.
MachineDescription ReadHostDescription();

}  // namespace platform::host
