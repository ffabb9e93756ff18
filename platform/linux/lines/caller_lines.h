// Whether one of the program's own descriptors carries a caller's line. A serial BBS under
// getty starts its doors with the caller's line as their terminal, and a COM port may name
// that terminal (tty:/dev/tty, tty:/dev/ttyS0, stdio, socket:0): the sysop's screen and keys
// must then never be taken from it, or the caller would see the local screen and type the
// sysop's keys. Internal to the Linux platform.
#pragma once

namespace platform::host {

// True when fd is the same character device, or the same open file, as the line of a COM
// port wired in the environment (VASKOR_COM1 to VASKOR_COM8). Decided from the wiring alone,
// before any line is opened, and without opening anything: opening a serial device and
// closing it again could hang its modem up.
bool CarriesCallerLine(int fd);

}  // namespace platform::host
