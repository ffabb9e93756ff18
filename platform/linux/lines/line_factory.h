// Opens the line a COM port's environment value names. Internal to the platform.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/machine/com_ports.h"
#include "platform/linux/machine/line.h"

namespace platform::host {

// The connected (or listening, waiting) line, or null with the reason in error.
std::unique_ptr<Line> OpenLine(int com, const ComWiring& wiring, std::string& error);

}  // namespace platform::host
