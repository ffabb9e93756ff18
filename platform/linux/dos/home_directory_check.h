// The start-up check of the BBS home directory's length. Internal to the Linux platform.
#pragma once

#include <string>

namespace platform::host {

// What to tell the sysop about the home directory pcexpress names (the value of PCEXPRESS)
// when a BBS file's whole DOS name there would pass the 79 characters a DOS name may have;
// empty when the names fit.
std::string LongHomeDirectoryWarning(const std::string& pcexpress);
// Says it on standard error.
void WarnOfLongHomeDirectory();

}  // namespace platform::host
