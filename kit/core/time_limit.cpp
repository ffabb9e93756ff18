#include "kit/core/time_limit.h"

#include "kit/core/bbs_records.h"
#include "kit/core/settings.h"

namespace vaskor {

bool MinutesWereLeft = false;

namespace {

// The minutes left at load are the record's own: the loader starts the call clock with them,
// and the record is written back only at the end.
bool MinutesLeftAtLoad() {
  return DoorInfoLoaded && DoorInfo.TimeLeft() > 0;
}

}  // namespace

bool TimeLimitExpired(int16_t minutesLeft) {
  const bool expired =
      minutesLeft == 0 || (minutesLeft < 0 && (MinutesWereLeft || MinutesLeftAtLoad()));
  if (minutesLeft > 0) MinutesWereLeft = true;
  return expired;
}

}  // namespace vaskor
