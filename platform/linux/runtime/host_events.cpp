// A small poll() reactor: watched descriptors, one-shot timeouts, and the interrupt delivery
// that follows every batch of callbacks (a host event is where a device raises its line).
#include "platform/linux/runtime/host_events.h"

#include <errno.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "platform/linux/machine/interrupt_services.h"
#include "platform/linux/runtime/host_time.h"
#include "platform/linux/runtime/power_on.h"

namespace platform::host {
namespace {

// A watch whose events are 0 stays registered but is left out of the poll until SetWatchEvents
// gives it events again.
struct Watch {
  int id;
  int fd;
  short events;
  std::function<void(short)> onReady;
};

struct Timeout {
  int id;
  int64_t deadline;  // host monotonic micros
  std::function<void()> onTimeout;
};

std::vector<Watch> watches;
std::vector<Timeout> timeouts;
std::vector<void (*)()> before_poll;
// What a wait polls, the descriptors and the ids of their watches: one pair of lists for each
// wait in progress (a callback may wait in turn), each keeping its room from wait to wait, so
// that a wait allocates nothing. A deque: a list added for a deeper wait moves no other.
struct PollLists {
  std::vector<pollfd> fds;
  std::vector<int> ids;
};
std::deque<PollLists> poll_lists;
std::size_t waits_in_progress = 0;

// The lists of the wait in progress while it lasts.
class PollListsInUse {
 public:
  PollListsInUse() {
    if (poll_lists.size() <= waits_in_progress) poll_lists.emplace_back();
    lists_ = &poll_lists[waits_in_progress++];
    lists_->fds.clear();
    lists_->ids.clear();
  }
  ~PollListsInUse() { --waits_in_progress; }
  PollListsInUse(const PollListsInUse&) = delete;
  PollListsInUse& operator=(const PollListsInUse&) = delete;
  std::vector<pollfd>& fds() const { return lists_->fds; }
  std::vector<int>& ids() const { return lists_->ids; }

 private:
  PollLists* lists_;
};

struct HostTask {
  int64_t interval;
  int64_t lastRun;
  void (*run)();
};
struct OutputFlush {
  int id;
  void (*flush)(void*);
  void* context;
};
std::vector<OutputFlush> output_flushes;
std::vector<HostTask> host_tasks;
bool running_host_tasks = false;  // a task's own writes must not run it again
bool idle_look = false;           // the last look at the host was a wait
// Watches and timeouts draw from the same counter, so an id never names one of each; the first id
// is 1.
int next_id = 1;

// The pointer goes stale as soon as a watch is added or removed, so use it before running any
// callback.
Watch* FindWatch(int id) {
  for (Watch& watch : watches) {
    if (watch.id == id) return &watch;
  }
  return nullptr;
}

// Expired timeouts run in deadline order; a callback may add or cancel others.
bool RunExpiredTimeouts() {
  bool ran = false;
  for (;;) {
    // The time is read anew on each pass, so a timeout that falls due while an earlier callback
    // runs is served in the same call.
    const int64_t now = MonotonicMicros();
    auto due = std::min_element(
        timeouts.begin(), timeouts.end(),
        [](const Timeout& a, const Timeout& b) { return a.deadline < b.deadline; });
    if (due == timeouts.end() || due->deadline > now) return ran;
    // The callback is moved out and its entry erased before the call, because it may add or cancel
    // timeouts and so invalidate the iterator.
    std::function<void()> callback = std::move(due->onTimeout);
    timeouts.erase(due);
    callback();
    ran = true;
  }
}

// Gives -1 when no timeout is set, and 0 when the earliest is already overdue.
int64_t MicrosToNextTimeout() {
  if (timeouts.empty()) return -1;
  int64_t first = timeouts.front().deadline;
  for (const Timeout& timeout : timeouts) first = std::min(first, timeout.deadline);
  return std::max<int64_t>(0, first - MonotonicMicros());
}

void RunHostTasks(bool onlyDue) {
  if (host_tasks.empty() || running_host_tasks) return;
  running_host_tasks = true;
  const int64_t now = MonotonicMicros();
  for (HostTask& task : host_tasks) {
    if (onlyDue && now - task.lastRun < task.interval) continue;
    // Stamped before the run, so the interval counts from start to start, however long the task
    // takes.
    task.lastRun = now;
    task.run();
  }
  running_host_tasks = false;
}

}  // namespace

void AddHostTask(int64_t intervalMicros, void (*task)()) {
  host_tasks.push_back(HostTask{intervalMicros, MonotonicMicros(), task});
  detail::any_host_tasks = true;
}

void RunHostTasksIfDue() {
  RunHostTasks(true);
}

int AddWatch(int fd, short events, std::function<void(short revents)> onReady) {
  const int id = next_id++;
  watches.push_back(Watch{id, fd, events, std::move(onReady)});
  return id;
}

void SetWatchEvents(int watchId, short events) {
  if (Watch* watch = FindWatch(watchId)) watch->events = events;
}

void RemoveWatch(int watchId) {
  std::erase_if(watches, [watchId](const Watch& watch) { return watch.id == watchId; });
}

int AddOutputFlush(void (*flush)(void* context), void* context) {
  const int id = next_id++;
  output_flushes.push_back(OutputFlush{id, flush, context});
  return id;
}

void RemoveOutputFlush(int id) {
  std::erase_if(output_flushes, [id](const OutputFlush& entry) { return entry.id == id; });
}

void FlushOutputBeforeHostWork() {
  std::size_t i = 0;
  while (i < output_flushes.size()) {
    const OutputFlush entry = output_flushes[i];
    entry.flush(entry.context);
    // A flush that found its far end gone has removed itself: the next one is at i now.
    if (i < output_flushes.size() && output_flushes[i].id == entry.id) ++i;
  }
}

int AddTimeout(int64_t hostMicros, std::function<void()> onTimeout) {
  const int id = next_id++;
  timeouts.push_back(
      Timeout{id, MonotonicMicros() + std::max<int64_t>(0, hostMicros), std::move(onTimeout)});
  return id;
}

void CancelTimeout(int timeoutId) {
  std::erase_if(timeouts, [timeoutId](const Timeout& timeout) { return timeout.id == timeoutId; });
}

bool RunEvents(int timeoutMs) {
  // Widened before multiplying: 3,000,000 ms is 3,000,000,000 microseconds, more than a 32-bit int
  // holds.
  return RunEventsMicros(timeoutMs < 0 ? -1 : int64_t{timeoutMs} * 1000);
}

void AddBeforePoll(void (*prepare)()) {
  before_poll.push_back(prepare);
}

bool RunEventsMicros(int64_t timeoutMicros) {
  for (auto prepare : before_poll) prepare();
  // Whatever the program drew or wrote must be visible before it waits.
  if (timeoutMicros != 0) {
    RunHostTasks(false);
    FlushOutputBeforeHostWork();
  }

  int64_t wait = timeoutMicros;
  const int64_t toTimeout = MicrosToNextTimeout();
  if (toTimeout >= 0 && (wait < 0 || toTimeout < wait)) wait = toTimeout;

  const PollListsInUse lists;
  std::vector<pollfd>& fds = lists.fds();
  std::vector<int>& ids = lists.ids();
  for (const Watch& watch : watches) {
    if (watch.events == 0) continue;
    fds.push_back(pollfd{watch.fd, watch.events, 0});
    ids.push_back(watch.id);
  }
  timespec limit{};
  if (wait >= 0) {
    limit.tv_sec = wait / 1'000'000;
    limit.tv_nsec = (wait % 1'000'000) * 1000;
  }
  const int ready = ppoll(fds.data(), fds.size(), wait >= 0 ? &limit : nullptr, nullptr);

  bool ran = false;
  if (ready > 0) {
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      // The watch may have gone or changed in an earlier callback of this batch.
      Watch* watch = FindWatch(ids[i]);
      if (watch == nullptr) continue;
      std::function<void(short)> callback = watch->onReady;
      callback(fds[i].revents);
      ran = true;
    }
  }
  if (RunExpiredTimeouts()) ran = true;
  idle_look = timeoutMicros != 0;
  if (ran) NoteActivity();
  DeliverPendingInterrupts();
  return ran;
}

bool TakeIdleLook() {
  const bool idle = idle_look;
  idle_look = false;
  return idle;
}

void ResetHostEvents() {
  watches.clear();
  timeouts.clear();
  before_poll.clear();
  host_tasks.clear();
  output_flushes.clear();
  running_host_tasks = false;
  idle_look = false;
  next_id = 1;
  detail::activity = 0;
  detail::any_host_tasks = false;
  detail::program_waits = 0;
}

const PowerOnReset at_power_on{ResetStage::kEventLoop, &ResetHostEvents};

}  // namespace platform::host
