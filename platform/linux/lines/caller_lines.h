// Whether one of the program's own descriptors carries a caller's line. A serial BBS under
// getty starts its doors with the caller's line as their terminal, and a COM port may name
// that terminal (tty:/dev/tty, tty:/dev/ttyS0, stdio, socket:0): the sysop's screen and keys
// must then never be taken from it, or the caller would see the local screen and type the
// sysop's keys. Internal to the Linux platform.
#pragma once

#include <string>
#include <vector>

namespace platform::host {

// True when fd is the same character device, or the same open file, as one of the lines the
// COM ports are wired to ("stdio", "tty:/dev/ttyS0", "socket:3"...). Decided from the names
// alone, before any line is opened, and without opening anything: opening a serial device and
// closing it again could hang its modem up.
bool CarriesCallerLine(int fd, const std::vector<std::string>& lines);

}  // namespace platform::host
