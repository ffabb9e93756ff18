// When the caller's time is up. The kit ends the call once the minutes left have run out:
// at exactly 0, as designed, and also below 0 when they were above 0 before (at load or at an
// earlier check), so a minute that passes while the door is busy elsewhere (a long screen
// file, a caller who does not read) cannot lift the limit for the rest of the call.
#pragma once

#include <cstdint>

namespace vaskor {

// The minutes left were above 0 at an earlier check. Cleared when the kit's module
// initialises.
extern bool MinutesWereLeft;

// One check of the limit with minutesLeft (MinutesLeft): true when it has run out. A value
// that has never been above 0 (a run without a door-information file counts down from
// midnight) runs out only at exactly 0.
bool TimeLimitExpired(int16_t minutesLeft);

}  // namespace vaskor
