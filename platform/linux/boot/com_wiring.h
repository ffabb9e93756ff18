// The value of VASKOR_COM<n>: the line, then options after commas. Internal to the Linux
// platform.
//
//   <line>[,raw][,base=<hex>][,irq=<n>][,uart=8250b|16450|16550|16550a]
//         [,term=ansi|ansi-bbs|vt|auto]
//   <line>: socket:<fd> | tcp:<host>:<port> | listen:[<host>:]<port> | tty:<path> | pty | stdio
#pragma once

#include <optional>
#include <string>

#include "platform/linux/boot/machine_description.h"

namespace platform::host {

// The wiring, or nullopt with the reason in error when the value is malformed.
std::optional<ComWiring> ParseComWiring(const std::string& value, std::string& error);
std::optional<UartClass> ParseUartClass(const std::string& name);

}  // namespace platform::host
