// The processes of a child's session. A child started on a terminal of its own (the
// pseudo-terminal of the console's client) leads a session of its own, and whatever it starts
// there stays in that session unless it leaves on purpose: the session is what must go when
// the terminal does. Internal to the Linux platform.
#pragma once

#include <sys/types.h>

namespace platform::host {

// Sends signal to every process of the session that leader leads, leader included, and
// returns how many there were: signal 0 only counts them. Processes that have ended but are
// not yet reaped do not count.
int SignalSession(pid_t leader, int signal);

}  // namespace platform::host
