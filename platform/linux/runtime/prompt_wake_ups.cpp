// On a host whose cores are all busy, a thread whose wait has ended is run only once the
// running task's slice is over (about 3 ms, and up to 14 ms measured under a CPU hog): a
// delay of a few milliseconds then takes several times as long, and a key waits as long to
// be answered. With a slice of 0.1 ms the kernel runs the door much sooner after its wake-up;
// the door's share of the CPU is the same, since it waits far more than it runs. And the
// kernel's timer slack (50 us by default, by which it may put off a wake-up to batch it with
// others) would make the sysop's sweep, two thousand delays of a millisecond, 8 % too long.
#include "platform/linux/runtime/prompt_wake_ups.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace platform::host {
namespace {

constexpr uint64_t kSliceNanos = 100'000;
constexpr unsigned long kTimerSlackNanos = 1'000;

// The kernel's struct sched_attr as of its first version (48 bytes), which every kernel with
// sched_setattr takes; the C library has no wrapper for it.
struct SchedAttr {
  uint32_t size;
  uint32_t policy;
  uint64_t flags;
  int32_t nice;
  uint32_t priority;
  uint64_t runtime;  // for the fair policies: the task's slice
  uint64_t deadline;
  uint64_t period;
};

}  // namespace

void AskForPromptWakeUps() {
  static bool asked = false;
  if (asked) return;
  asked = true;
  prctl(PR_SET_TIMERSLACK, kTimerSlackNanos, 0, 0, 0);
  SchedAttr attr{};
  if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0) return;
  if (attr.policy != SCHED_OTHER && attr.policy != SCHED_BATCH) return;
  attr.size = sizeof attr;
  attr.runtime = kSliceNanos;
  syscall(SYS_sched_setattr, 0, &attr, 0);
}

}  // namespace platform::host
