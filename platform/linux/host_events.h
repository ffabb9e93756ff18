// The host side of waiting: file descriptors the platform watches (the sysop's terminal, the
// caller's line) and the one place the program blocks. Internal to the Linux platform.
#pragma once

#include <functional>

namespace platform::host {

// Calls onReady(revents) from RunEvents when fd is ready for the poll events asked.
int AddWatch(int fd, short events, std::function<void(short revents)> onReady);
void SetWatchEvents(int watchId, short events);
void RemoveWatch(int watchId);

// Polls the watched descriptors for at most timeoutMs (0: do not block, -1: no limit) and
// runs the callbacks of those that are ready. Returns true when any callback ran.
bool RunEvents(int timeoutMs);

// Blocks until the next timer tick or until host input arrives, whichever comes first (the
// time-slice release; an idle door costs no host CPU and still answers at once).
void IdleUntilNextTick();

}  // namespace platform::host
