// The start-up check of the BBS home directory and the drives that lead to it: the sysop
// learns at once why the door will find no BBS file. Internal to the Linux platform.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/boot/machine_description.h"

namespace platform::host {

// What to tell the sysop about the home directory pcexpress names (the value of PCEXPRESS)
// when a BBS file's whole DOS name there would pass the 79 characters a DOS name may have;
// empty when the names fit.
std::string LongHomeDirectoryWarning(const std::string& pcexpress);
// What is wrong with the BBS home directory pcexpress names (unset: the current directory
// serves; a drive not mapped; no directory there); empty when nothing is.
std::string HomeDirectoryFault(const std::optional<std::string>& pcexpress);
// One line for each VASKOR_DRIVE_<letter> that names no directory.
std::vector<std::string> DriveFaults(const MachineDescription& machine);
// Says all of these, and the length warning, on standard error.
void WarnOfHomeDirectory();

}  // namespace platform::host
