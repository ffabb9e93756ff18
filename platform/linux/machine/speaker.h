// The PC speaker as the host sees it: the number of tones started so far. Internal to the
// Linux platform.
#pragma once

namespace platform::host {

// Tones started since the program began (a change of pitch while sounding is no new tone).
int BellCount();

}  // namespace platform::host
