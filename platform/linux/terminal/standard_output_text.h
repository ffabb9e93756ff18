// The standard output texts as the kit wrote them, kept for a reader inside the process (the
// test programs). Internal to the platform.
#pragma once

#include <string>

namespace platform::host {

// Everything written with WriteStandardOutput so far (CP437 bytes as written).
std::string StandardOutputText();

}  // namespace platform::host
