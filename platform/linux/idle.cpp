// The time-slice release: wait in the reactor until the next tick boundary of the clock (or
// host input). With a test clock nothing sleeps: the clock moves on to the next tick.
#include <algorithm>
#include <functional>

#include "platform/linux/host_events.h"
#include "platform/linux/local_clock.h"
#include "platform/linux/test_hooks.h"

namespace platform::host {
namespace {

std::function<void()> idle_hook;
// The program releases its time slice twice a pass (INT 15h, then INT 2Fh): when host input
// ended the first wait, the second returns at once so the program sees the input now, not a
// tick later.
bool input_pending = false;

int64_t NextTickBoundary() {
  const int64_t now = LocalMicrosNow();
  int64_t day = now / kMicrosPerDay;
  int64_t ofDay = now % kMicrosPerDay;
  if (ofDay < 0) {
    ofDay += kMicrosPerDay;
    --day;
  }
  return day * kMicrosPerDay + TickStartMicros(TickOfDay(ofDay) + 1);
}

}  // namespace

void SetIdleHook(std::function<void()> hook) {
  idle_hook = std::move(hook);
}

void IdleUntilNextTick() {
  if (TestClockActive()) {
    RunEvents(0);
    if (IdleAdvancesTestClock()) AdvanceTestClockTicks(1);
    if (idle_hook) idle_hook();
    NoteActivity();
    return;
  }
  if (input_pending) {
    input_pending = false;
    RunEvents(0);
    NoteActivity();
    return;
  }
  const int64_t boundary = NextTickBoundary();
  // The local clock may jump (a change to summer time, the host clock set back): a wait
  // never lasts more than a tick.
  const int64_t longest = HostMicrosPerTick();
  for (;;) {
    const int64_t wait = std::min(HostMicrosUntil(boundary), longest);
    if (RunEventsMicros(wait)) {
      input_pending = true;
      break;
    }
    if (wait == 0) break;
  }
  NoteActivity();
}

}  // namespace platform::host
