// Opens the line a COM port's wiring names ("socket:5", "listen:2323", "pty"...). Internal to
// the platform.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/lines/terminal_profile.h"
#include "platform/linux/machine/line.h"

namespace platform::host {

// The connected (or listening, waiting) line, or null with the reason in error. A network
// line speaks telnet when told to; com names the port in what the door says while it waits.
// The caller's terminal is as terminal chooses: an automatic choice asks the caller before
// the line is handed back, waiting no longer than kTerminalTypeWaitMs.
std::unique_ptr<Line> OpenLine(int com, const std::string& name, bool telnet,
                               TerminalChoice terminal, std::string& error);
// The caller's terminal a line named so gets when its wiring chooses none.
TerminalChoice LineDefault(const std::string& name, bool telnet);

}  // namespace platform::host
