// Signals that end the program from outside (SIGTERM, SIGHUP, SIGINT, SIGQUIT) end it
// through Halt, so the exit procedures still write the BBS files back. The handler only notes
// the signal and wakes the reactor; Halt runs outside the handler, at the program's next host
// call that could last: every reactor pass, a file read, the delay loop, an interrupted open.
// While a child program runs, the wait for it ends the child first (see HoldTermination).
//
// Exit code 128 + the signal, as a shell reports it; a hang-up of the controlling terminal
// when that terminal is the caller's line is the caller's carrier going (99). Ctrl-C and
// Ctrl-\ typed at the terminal while a child program has it are the child's. The same
// request again within a second (a hang-up comes from the terminal and from the shell that
// hung up with it) changes nothing; a later one, or a fatal signal (SIGABRT, SIGILL), ends
// the process at once with the terminal given back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/runtime/runtime_state.h"
#include "platform/linux/runtime/throwing_halt.h"
#include "platform/linux/terminal/host_console.h"
#include "platform/runtime.h"

namespace platform::host {
namespace {

constexpr int kTerminating[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kFatal[] = {SIGABRT, SIGILL, SIGTRAP, SIGSYS};
constexpr int kSignalExitBase = 128;
constexpr uint8_t kCarrierLost = 99;
constexpr int64_t kSameRequestNanos = 1'000'000'000;

enum class Hold : uint8_t { kNone, kChildRunning, kUntilNextWait };

int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t pending_signal = 0;
volatile sig_atomic_t pending_hang_up = 0;  // SIGHUP from the kernel: the terminal hung up
int64_t first_signal_at = 0;                // touched by the handler only
Hold hold = Hold::kNone;

// The dispositions the handlers replaced, given back when a test resets the host.
struct Replaced {
  int signal;
  struct sigaction action;
};
std::vector<Replaced> replaced;

int64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);  // async-signal-safe
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

[[noreturn]] void DieBySignal(int signal) {
  RestoreConsole();
  GiveBackLines();
  EmitPendingStandardOutput();  // only writes: nothing here allocates
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(kSignalExitBase + signal);
}

void OnTerminating(int signal, siginfo_t* info, void*) {
  // The kernel sends what the terminal's keys and its hang-up mean; a process sends a kill.
  const bool fromKernel = info != nullptr && info->si_code == SI_KERNEL;
  if ((signal == SIGINT || signal == SIGQUIT) && fromKernel && ConsoleHandedOver()) return;
  const int64_t now = MonotonicNanos();
  if (pending_signal != 0) {
    if (now - first_signal_at < kSameRequestNanos) return;
    DieBySignal(signal);
  }
  first_signal_at = now;
  pending_hang_up = signal == SIGHUP && fromKernel;
  pending_signal = signal;
  const char wake = 1;
  if (write(wake_pipe[1], &wake, 1) < 0) {
    // Nothing more a signal handler can do; the next reactor pass still sees pending_signal.
  }
}

void OnFatal(int signal) {
  DieBySignal(signal);
}

uint8_t ExitCodeFor(int signal) {
  if (pending_hang_up && CallerLineIsControllingTerminal()) return kCarrierLost;
  return static_cast<uint8_t>(kSignalExitBase + signal);
}

void OnWake(short) {
  char drained[16];
  while (read(wake_pipe[0], drained, sizeof drained) > 0) {
  }
  EndIfTerminating();
}

void Handle(int signal, const struct sigaction& action) {
  replaced.push_back(Replaced{signal, {}});
  sigaction(signal, &action, &replaced.back().action);
}

// Before every poll: the program waits, so its memory is its own again after a child.
void BeforePoll() {
  if (hold == Hold::kUntilNextWait) hold = Hold::kNone;
  EndIfTerminating();
}

}  // namespace

void InstallTerminationSignals() {
  if (wake_pipe[0] >= 0) return;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  NoteControllingTerminal();
  AddWatch(wake_pipe[0], POLLIN, OnWake);
  AddBeforePoll(BeforePoll);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // One handler at a time: the second of two signals sees what the first noted.
  for (int signal : kTerminating) sigaddset(&action.sa_mask, signal);
  action.sa_sigaction = OnTerminating;
  action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a waiting host call returns with EINTR
  for (int signal : kTerminating) Handle(signal, action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnFatal;
  action.sa_flags = SA_ONSTACK;
  for (int signal : kFatal) Handle(signal, action);
  // A reader that closed its end of standard output must not kill the door before its exit
  // procedures ran; the write just fails.
  action.sa_handler = SIG_IGN;
  action.sa_flags = 0;
  Handle(SIGPIPE, action);
}

bool TerminationPending() {
  return pending_signal != 0 && !ProgramEnding();
}

bool EndedBySignal() {
  return pending_signal != 0;
}

void EndIfTerminating() {
  if (pending_signal == 0 || hold != Hold::kNone || ProgramEnding()) return;
  Halt(ExitCodeFor(pending_signal));
}

void HoldTermination() {
  hold = Hold::kChildRunning;
}

void ReleaseTerminationAtNextWait() {
  hold = Hold::kUntilNextWait;
}

void ForgetTermination() {
  pending_signal = 0;
  pending_hang_up = 0;
  hold = Hold::kNone;
}

void ResetTerminationSignals() {
  ForgetTermination();
  first_signal_at = 0;
  for (const Replaced& handled : replaced) sigaction(handled.signal, &handled.action, nullptr);
  replaced.clear();
  if (wake_pipe[0] < 0) return;
  close(wake_pipe[0]);
  close(wake_pipe[1]);
  wake_pipe[0] = wake_pipe[1] = -1;
}

const PowerOnReset at_power_on{ResetStage::kHostResources, &ResetTerminationSignals};

}  // namespace platform::host
