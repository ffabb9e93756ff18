// Running the door as a child of the launcher and waiting for it, as a shell runs a command:
// its exit code comes back as it is (128 + the signal when a signal ended it). While it runs,
// SIGTERM and SIGHUP sent to the launcher (a server ending the call) are passed on to the
// door, which ends through its own exit procedures, and the launcher goes on to tidy up;
// SIGINT and SIGQUIT from the terminal reach the door by themselves and leave the launcher.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "tools/drop_file.h"

namespace vaskor::tools {

namespace door_process_detail {

inline volatile sig_atomic_t doorPid = 0;

inline void PassOn(int signal) {
  if (doorPid > 0) ::kill(doorPid, signal);
}

inline std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, forked before the launcher changed its own signal handling, so the door gets
// the signals as the server left them: the door directory, the door. Only
// async-signal-safe calls; a failure goes to the parent through the pipe as errno.
[[noreturn]] inline void StartDoor(const std::string& dir, char** argv, char** envp, int report,
                                   const sigset_t& before) {
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (::chdir(dir.c_str()) == 0) ::execve(argv[0], argv, envp);
  const int error = errno;
  [[maybe_unused]] ssize_t ignored = ::write(report, &error, sizeof error);
  ::_exit(127);
}

inline int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 128;
}

inline void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace door_process_detail

struct DoorRun {
  int exitCode = 0;
  int signal = 0;  // the signal that ended the door, 0 when it exited
};

// Runs program with args (args[0] included) and env from directory dir, and waits for it.
// handedOver: descriptors that are the door's alone once it has started (the launcher's own
// copies are closed then, so that the door's close is the caller's hang-up).
inline DoorRun RunDoor(std::vector<std::string> args, std::vector<std::string> env,
                       const std::string& dir, const std::vector<int>& handedOver = {}) {
  namespace detail = door_process_detail;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    throw LaunchError{std::string("cannot start the door: ") + std::strerror(errno)};
  std::vector<char*> argv = detail::Pointers(args);
  std::vector<char*> envp = detail::Pointers(env);
  // The forwarded signals wait until the door's process id is known.
  sigset_t forwarded, before;
  sigemptyset(&forwarded);
  sigaddset(&forwarded, SIGTERM);
  sigaddset(&forwarded, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &forwarded, &before);
  const pid_t pid = ::fork();
  if (pid == 0) detail::StartDoor(dir, argv.data(), envp.data(), report[1], before);
  ::close(report[1]);
  for (const int fd : handedOver) ::close(fd);
  if (pid > 0) {
    detail::doorPid = pid;
    detail::Handle(SIGTERM, detail::PassOn);
    detail::Handle(SIGHUP, detail::PassOn);
    detail::Handle(SIGINT, SIG_IGN);
    detail::Handle(SIGQUIT, SIG_IGN);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    ::close(report[0]);
    throw LaunchError{std::string("cannot start the door: ") + std::strerror(errno)};
  }
  int startError = 0;
  ssize_t got;
  do got = ::read(report[0], &startError, sizeof startError);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  detail::doorPid = 0;
  if (got == sizeof startError)
    throw LaunchError{"cannot start the door " + args[0] + " in " + dir + ": " +
                      std::strerror(startError)};
  return {detail::ExitCodeOf(status), WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

}  // namespace vaskor::tools
