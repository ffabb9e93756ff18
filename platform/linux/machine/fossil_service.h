// A FOSSIL (revision 5) serial driver on INT 14h for the wired ports: its own buffers and
// flow control over the ports' line backends, not through the UART model. It answers only
// when enabled (VASKOR_FOSSIL=1); without it INT 14h function 04h finds no FOSSIL. Internal
// to the platform.
#pragma once

#include "platform/linux/machine/line.h"

namespace platform::host {

// Registers the INT 14h service (once).
void EnableFossilService();
// Port number port (0 = COM1) runs on line; Detach forgets it. The port's UART shares the
// line: the FOSSIL takes it over from initialisation (04h) to deinitialisation (05h), and
// meanwhile the port's wiring hands the line's news to ActiveFossil.
void FossilAttach(int port, Line* line);
void FossilDetach(int port);
LineListener* ActiveFossil(int port);
// Defined with the COM port wiring: the FOSSIL let go of the port.
void FossilReleasedPort(int port);
// Times DTR drops (a long drop hangs the line up).
void FossilPoll();

}  // namespace platform::host
