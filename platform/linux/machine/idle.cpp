// The time-slice release: wait in the reactor until the next tick boundary of the clock (or
// host input); and the wait on host time. With a test clock nothing sleeps: the clock moves
// on instead.
#include <algorithm>
#include <functional>

#include "platform/clock.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/local_clock.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/runtime/prompt_wake_ups.h"
#include "platform/linux/runtime/test_clock.h"

namespace platform::host {
namespace {

std::function<void()> idle_hook;
// When host input ends a wait, the program needs a moment to act on it: a waiting loop
// releases its time slice twice a pass (INT 15h, then INT 2Fh) and takes a received key
// only on its next pass, which releases the slice again before it returns the key. So the
// few releases after input return at once, and the key is answered now, not ticks later.
// They leave the host alone: it was looked at a moment ago, and what came since wakes the
// next wait at once (which gives the program its quick releases again).
constexpr int kQuickReleasesAfterInput = 3;
int quick_releases = 0;
// A wait on host time moves a test clock on by at most this much, so that a test's idle hook
// can act between the steps of a longer wait.
constexpr uint32_t kTestHostStepMicros = 1000;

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

void ResetIdle() {
  idle_hook = {};
  quick_releases = 0;
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetIdle};

void IdleUntilNextTick() {
  NoteProgramWait();
  if (TestClockActive()) {
    RunEvents(0);
    if (IdleAdvancesTestClock()) AdvanceTestClockTicks(1);
    if (idle_hook) idle_hook();
    NoteActivity();
    return;
  }
  if (quick_releases > 0) {
    --quick_releases;
    NoteActivity();
    return;
  }
  AskForPromptWakeUps();
  const int64_t boundary = NextTickBoundary();
  // The local clock may jump (a change to summer time, the host clock set back): a wait
  // never lasts more than a tick.
  const int64_t longest = HostMicrosPerTick();
  // A wait that ends short of the boundary (the host woke early) waits again; one that ends
  // there was the release's look at the host, and no poll follows it.
  for (;;) {
    const int64_t wait = std::min(HostMicrosUntil(boundary), longest);
    if (RunEventsMicros(wait)) {
      quick_releases = kQuickReleasesAfterInput;
      break;
    }
    if (wait == 0 || HostMicrosUntil(boundary) == 0) break;
  }
  NoteActivity();
}

}  // namespace platform::host

namespace platform {

void WaitHostMicroseconds(uint32_t micros) {
  host::NoteProgramWait();
  if (host::TestClockActive()) {
    host::RunEvents(0);
    if (host::IdleAdvancesTestClock())
      host::AdvanceTestHostMicros(std::min(micros, host::kTestHostStepMicros));
    if (host::idle_hook) host::idle_hook();
    host::NoteActivity();
    return;
  }
  host::AskForPromptWakeUps();  // a delay ends on time on a busy host too
  host::RunEventsMicros(micros);
  host::NoteActivity();
}

}  // namespace platform
