// Signals that end the program from outside (SIGTERM, SIGHUP, SIGINT, SIGQUIT) end it
// through Halt, so the exit procedures still write the BBS files back: the handler only
// wakes the reactor, and Halt runs there, outside the handler. A second such signal, or a
// fatal one (SIGABRT, SIGILL), ends the process at once with the terminal given back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "platform/linux/host_console.h"
#include "platform/linux/host_events.h"
#include "platform/linux/runtime_state.h"
#include "platform/runtime.h"

namespace platform::host {
namespace {

constexpr int kTerminating[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kFatal[] = {SIGABRT, SIGILL, SIGTRAP, SIGSYS};
// Exit code after a terminating signal, as a shell reports it.
constexpr int kSignalExitBase = 128;

int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t pending_signal = 0;

[[noreturn]] void DieBySignal(int signal) {
  RestoreConsole();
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

void OnTerminating(int signal) {
  // The keys of a child program that has the terminal are its own.
  if ((signal == SIGINT || signal == SIGQUIT) && ConsoleHandedOver()) return;
  if (pending_signal != 0) DieBySignal(signal);
  pending_signal = signal;
  const char wake = 1;
  if (write(wake_pipe[1], &wake, 1) < 0) {
    // Nothing more a signal handler can do; the next event run still sees pending_signal.
  }
}

void OnFatal(int signal) {
  DieBySignal(signal);
}

void OnWake(short) {
  char drained[16];
  while (read(wake_pipe[0], drained, sizeof drained) > 0) {
  }
  if (pending_signal != 0) Halt(static_cast<uint8_t>(kSignalExitBase + pending_signal));
}

}  // namespace

void InstallTerminationSignals() {
  if (wake_pipe[0] >= 0) return;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  AddWatch(wake_pipe[0], POLLIN, OnWake);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnTerminating;
  for (int signal : kTerminating) sigaction(signal, &action, nullptr);
  action.sa_handler = OnFatal;
  action.sa_flags = SA_ONSTACK;
  for (int signal : kFatal) sigaction(signal, &action, nullptr);
  // A reader that closed its end of standard output must not kill the door before its exit
  // procedures ran; the write just fails.
  action.sa_handler = SIG_IGN;
  action.sa_flags = 0;
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace platform::host
