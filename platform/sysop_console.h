// What the sysop's console is told of the call. A console the sysop reaches from elsewhere (a
// door without a terminal serves one on a socket, one per node) is named after the node and
// shows who is on it; a console on the PC's own screen and keyboard needs none of it.
#pragma once

#include <cstdint>

#include "platform/short_string.h"

namespace platform {

// Called once, when the kit has read the BBS records (or found none): node is the node the
// door serves (0-9, from its -N switch), caller the caller's name as the door information
// gives it (code page 437; "" when none was read). A console served per node starts to be
// served now; calling it again changes only what the console shows of the call.
void SetConsoleCall(uint8_t node, const ShortString& caller);

}  // namespace platform
