// The host side of waiting: file descriptors the platform watches (the sysop's terminal, the
// caller's line) and the one place the program blocks. Internal to the Linux platform.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::host {

// Calls onReady(revents) from RunEvents when fd is ready for the poll events asked.
int AddWatch(int fd, short events, std::function<void(short revents)> onReady);
void SetWatchEvents(int watchId, short events);
void RemoveWatch(int watchId);

// Polls the watched descriptors for at most timeoutMs (0: do not block, -1: no limit) and
// runs the callbacks of those that are ready. Returns true when any callback ran.
bool RunEvents(int timeoutMs);
// The same with a timeout in microseconds (negative: no limit).
bool RunEventsMicros(int64_t timeoutMicros);
// True once after a wait that could block, whatever it found, while nothing else has looked at
// the host since: a poll then could only find what came in the moments since the wait, which
// the next wait finds at once. Taking it clears it, so only the first poll after such a wait
// is spared (an idle program's loop asks for keys once a wait, and a program answering what
// the wait brought asks once before it answers; a busy one still sees them).
bool TakeIdleLook();

// Called at the start of every RunEvents, before the descriptors are polled: a module whose
// watch depends on state the program changes behind its back (the BIOS keyboard buffer's
// pointers) updates its watch here.
void AddBeforePoll(void (*prepare)());

// Host work that sends nothing to the caller (a wait, a look at a path, a file's open, read or
// write, a child program): what the program has written so far goes to the host first, so
// that a caller sees an answer begin while the door works, and is never held back by it. A
// line that gathers its output adds a flush here; RunEvents calls them before a wait that may
// block, the DOS services before they go to the host.
int AddOutputFlush(void (*flush)(void* context), void* context);
void RemoveOutputFlush(int id);
void FlushOutputBeforeHostWork();

// A one-shot callback run by RunEvents once hostMicros of real time have passed (for
// timeouts of host devices, such as the lone Esc of the terminal). Returns its id.
int AddTimeout(int64_t hostMicros, std::function<void()> onTimeout);
void CancelTimeout(int timeoutId);

// Host work that follows what the model changed instead of being called by it (the sysop's
// terminal redraw): every task runs before the loop blocks, and, while the program keeps
// running without blocking, again once intervalMicros have passed since its last run
// (looked at on every NoteActivity and every tick read).
void AddHostTask(int64_t intervalMicros, void (*task)());
void RunHostTasksIfDue();

// Blocks until the next timer tick or until host input arrives, whichever comes first (the
// time-slice release; an idle door costs no host CPU and still answers at once).
void IdleUntilNextTick();

// Something happened that a program polling the tick count could be waiting for (a host
// event, a key read, a screen write). A reader spinning on an unchanged tick count with no
// activity between its reads is held until the next tick. Inline: every character written
// to the screen notes one, and the host tasks are looked at only when there are any.
namespace detail {
inline uint64_t activity = 0;
inline bool any_host_tasks = false;
}  // namespace detail
inline void NoteActivity() {
  ++detail::activity;
  if (detail::any_host_tasks) RunHostTasksIfDue();
}
inline uint64_t ActivityCount() {
  return detail::activity;
}

// The program's waits so far: its time-slice releases and its waits on host time. A device
// that gathers its work between waits (a line writing to the host in large pieces) knows from
// a change of the count that the program has waited since it last looked.
// Inline: the serial line asks for it at every byte it is given.
namespace detail {
inline uint64_t program_waits = 0;
}
inline void NoteProgramWait() {
  ++detail::program_waits;
}
inline uint64_t ProgramWaitCount() {
  return detail::program_waits;
}

}  // namespace platform::host
