// DOS program execution as host processes. The child gets the program's standard handles 0-4
// that its handle table still holds (those still CON on the console's terminal), the
// environment block the parameter block names, and the terminal as a shell expects it; the
// program waits for it, as DOS's 4B00h does.
#include "platform/dos_exec.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/linux/console/console_service.h"
#include "platform/linux/dos/child_session.h"
#include "platform/linux/dos/command_processor.h"
#include "platform/linux/dos/dos_arena.h"
#include "platform/linux/dos/dos_drives.h"
#include "platform/linux/dos/dos_host.h"
#include "platform/linux/dos/dos_watch_points.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/host_time.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/runtime/runtime_state.h"
#include "platform/linux/terminal/host_console.h"
#include "platform/memory.h"

namespace platform {
namespace {

using host::MonotonicMicros;

constexpr uint16_t kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5, kNoMemory = 8,
                   kBadEnvironment = 10, kBadFormat = 11;
constexpr uint16_t kStandardHandles = 5;
constexpr uint32_t kMaxEnvironment = 32768;
constexpr int kChildPollMs = 20;
constexpr int kChildWatchMs = 1000;
// A child asked to end (the door must end, or the sysop has left the console the child runs
// on) has this long after its hang-up to go before it is killed, with every process of its
// session, and the killed one this long to be gone before the door stops waiting for it.
constexpr int64_t kChildHangUpMicros = 300'000, kChildKillMicros = 200'000;
constexpr int kTerminating[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

uint16_t termination_status = 0;
std::function<void()> child_start_hook;  // tests only

std::string ReadText(uint16_t segment, uint16_t offset, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < limit; ++i) {
    char c = static_cast<char>(PeekByte(segment, static_cast<uint16_t>(offset + i)));
    if (c == '\0') break;
    text += c;
  }
  return text;
}

bool ReadEnvironment(uint16_t segment, std::vector<std::string>& environment) {
  uint32_t at = 0;
  while (at < kMaxEnvironment) {
    const uint8_t* start = RealPointer(segment, 0) + at;
    if (*start == 0) return true;
    std::string entry(reinterpret_cast<const char*>(start));
    at += static_cast<uint32_t>(entry.size()) + 1;
    environment.push_back(entry);
  }
  return false;
}

// PATH in DOS form ("C:\BIN;D:\TOOLS") becomes the host's ("/bin:/srv/tools").
void HostPathVariable(std::vector<std::string>& environment) {
  for (std::string& entry : environment) {
    if (entry.compare(0, 5, "PATH=") != 0) continue;
    std::string value = entry.substr(5);
    if (value.find_first_of(";\\") == std::string::npos) return;
    std::string host;
    std::size_t start = 0;
    while (start <= value.size()) {
      std::size_t end = value.find(';', start);
      if (end == std::string::npos) end = value.size();
      std::string absolute, element = value.substr(start, end - start);
      start = end + 1;
      if (element.empty() || !host::AbsoluteDosPath(element, absolute)) continue;
      std::string path = host::HostPathOf(absolute);
      if (path.empty()) continue;
      host += (host.empty() ? "" : ":") + path;
    }
    entry = "PATH=" + host;
    return;
  }
}

std::string UpperEnding(const std::string& path) {
  std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  for (char& c : ending) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ending;
}

// What the child's descriptors 0-4 are: the program's host descriptor for each standard
// handle its handle table still holds, -1 for those marked free.
void StandardDescriptors(int (&descriptors)[kStandardHandles]) {
  uint16_t psp = DosGetPsp();
  uint16_t count = PeekWord(psp, kPspHandleCount);
  uint16_t offset = PeekWord(psp, kPspHandlePointer);
  uint16_t segment = PeekWord(psp, kPspHandlePointer + 2);
  for (uint16_t handle = 0; handle < kStandardHandles; ++handle) {
    descriptors[handle] = -1;
    if (handle >= count || PeekByte(segment, static_cast<uint16_t>(offset + handle)) == kHandleFree)
      continue;
    int fd = host::HostDescriptor(handle);
    if (fd >= 0 && fcntl(fd, F_GETFD) >= 0) descriptors[handle] = fd;
  }
}

// Handles 0-2 that are still CON are the console to the child, as on DOS: the terminal the
// screen is drawn on and keys are read from, not whatever the door's own standard streams
// are. A shell writes its prompt and line editing to its standard error, which a BBS may
// send to a log. Headless, the console has no terminal and the door's streams stay.
void GiveConsoleToChild(int (&descriptors)[kStandardHandles]) {
  for (uint16_t handle = 0; handle <= 2; ++handle) {
    if (descriptors[handle] < 0 || !host::IsConsoleHandle(handle)) continue;
    const int console =
        handle == 0 ? host::ConsoleKeyboardDescriptor() : host::ConsoleScreenDescriptor();
    if (console >= 0) descriptors[handle] = console;
  }
}

bool SameFile(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// When the caller's line is the program's standard input and output, a child must not get
// it: the caller would be talking to it. It gets the null device there instead.
int KeepLineFromChild(int (&descriptors)[kStandardHandles]) {
  if (!host::StandardOutputIsLine()) return -1;
  int null = -1;
  for (int& fd : descriptors) {
    if (fd < 0 || !(SameFile(fd, STDIN_FILENO) || SameFile(fd, STDOUT_FILENO))) continue;
    if (null < 0) null = open("/dev/null", O_RDWR | O_CLOEXEC);
    fd = null;
  }
  return null;
}

// The errors of an execute; the file-system ones are those of every DOS file service.
uint16_t DosErrorOf(int error) {
  switch (error) {
    case ENOEXEC:
      return kBadFormat;
    case E2BIG:
      return kBadEnvironment;
    case ENOMEM:
    case EAGAIN:  // no process could be made
      return kNoMemory;
    default:
      return host::DosErrorFor(error);
  }
}

// The standard handle that is the console's pseudo-terminal (a sysop attached over a socket),
// or -1: the child takes it as its controlling terminal, in a session of its own, so that
// Ctrl-C there and the terminal's hang-up are the child's, as on the door's own terminal.
int PseudoTerminalHandle(const int (&descriptors)[kStandardHandles]) {
  if (!host::ConsoleIsPseudoTerminal()) return -1;
  for (int handle = 0; handle <= 2; ++handle)
    if (descriptors[handle] >= 0 && descriptors[handle] == host::ConsoleKeyboardDescriptor())
      return handle;
  return -1;
}

// In the child: descriptors 0-4 as the handle table says, none above, default signals.
[[noreturn]] void StartChild(const host::HostCommand& command,
                             const int (&descriptors)[kStandardHandles], int report,
                             int terminalHandle) {
  // Move the wanted descriptors out of the way first, so that none overwrites another.
  int moved[kStandardHandles];
  for (int i = 0; i < static_cast<int>(kStandardHandles); ++i)
    moved[i] = descriptors[i] >= 0 ? fcntl(descriptors[i], F_DUPFD_CLOEXEC, 64) : -1;
  for (int i = 0; i < static_cast<int>(kStandardHandles); ++i) {
    if (moved[i] >= 0) {
      dup2(moved[i], i);
    } else {
      close(i);
    }
  }
  if (report > static_cast<int>(kStandardHandles))
    close_range(kStandardHandles, static_cast<unsigned>(report - 1), 0);
  close_range(static_cast<unsigned>(report + 1), ~0U, 0);
  if (terminalHandle >= 0 && setsid() >= 0) ioctl(terminalHandle, TIOCSCTTY, 0);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD,
                     SIGALRM, SIGWINCH, SIGUSR1, SIGUSR2})
    sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  std::vector<char*> argv, envp;
  for (const std::string& word : command.arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  for (const std::string& entry : command.environment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  execve(argv[0], argv.data(), envp.data());
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// The controlling terminal is the sysop's only when the console is drawn on it. A headless
// door (a BBS's, a test's) may still have one, inherited from whoever started it: its
// foreground job is someone else's, to be neither taken nor hung up.
bool ControllingTerminalIsTheConsole() {
  return host::ConsoleKeyboardDescriptor() >= 0 && !host::ConsoleIsPseudoTerminal();
}

// An interactive shell makes its own process group the terminal's foreground one; when it
// has not given the terminal back on its way out, the program takes it back.
void TakeTerminalForeground() {
  if (!ControllingTerminalIsTheConsole()) return;
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;
  if (tcgetpgrp(tty) != getpgrp()) {
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ignore, &old);
    tcsetpgrp(tty, getpgrp());
    sigaction(SIGTTOU, &old, nullptr);
  }
  close(tty);
}

// The door must end while the child runs, or the child's terminal has gone: the child is hung
// up as the sysop's terminal hanging up would hang it up, with the job it has on the terminal
// (an interactive shell ignores SIGTERM, and passes a hang-up on to its jobs), and with its
// whole session when it leads one.
// A child already reaped is not signalled itself: its process id may be another's by now.
void HangUpChild(pid_t child, bool reaped, bool ownSession) {
  if (ownSession) host::SignalSession(child, SIGHUP);
  if (reaped) return;
  kill(child, SIGHUP);
  const pid_t group = getpgid(child);
  if (group > 0 && group != getpgrp()) kill(-group, SIGHUP);
  if (!ControllingTerminalIsTheConsole()) return;
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty < 0) return;
  const pid_t foreground = tcgetpgrp(tty);
  if (foreground > 0 && foreground != getpgrp() && foreground != group) kill(-foreground, SIGHUP);
  close(tty);
}

void KillChild(pid_t child, bool reaped, bool ownSession) {
  if (ownSession) host::SignalSession(child, SIGKILL);
  if (reaped) return;
  kill(child, SIGKILL);
  const pid_t group = getpgid(child);
  if (group > 0 && group != getpgrp()) kill(-group, SIGKILL);
}

// The child must go: the door is ending, or the child leads a session on the console's
// pseudo-terminal and the sysop has detached from it, so nobody is left to type to it.
bool ChildMustEnd(bool ownSession) {
  return host::TerminationPending() || (ownSession && host::ConsoleServiceTerminalHungUp());
}

// The PC goes on while the child runs: the lines keep sending what the door queued and
// taking what comes in, at the devices as they are (the door's port has its interrupts off).
// The child's end wakes the wait at once through a process descriptor, where the host has
// them; else the wait looks now and then. A termination signal or the console's detach wakes
// it too: the child (and its session, when it leads one) is then hung up, killed if it does
// not go, and the wait given up if even that does not end it, so that the door ends or goes
// back to its caller promptly all the same. A session hung up is waited for until it is empty
// or killed, so nothing of the sysop's is left running behind the caller's back.
void WaitForChild(pid_t child, bool ownSession, int& status) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  int watch = pidfd >= 0 ? host::AddWatch(pidfd, POLLIN, [](short) {}) : -1;
  int64_t hungUpAt = -1, killedAt = -1;
  bool reaped = false;
  while (true) {
    if (!reaped) {
      const pid_t ended = waitpid(child, &status, WNOHANG);
      reaped = ended == child || (ended < 0 && errno != EINTR);
      if (reaped && watch >= 0) host::RemoveWatch(watch);  // readable for good from now on
      if (reaped) watch = -1;
    }
    // A shell that went at its terminal's hang-up may have left jobs in its session: they
    // are hung up too, looked at before the end of the wait.
    const int64_t now = MonotonicMicros();
    if (hungUpAt < 0 && ChildMustEnd(ownSession)) {
      HangUpChild(child, reaped, ownSession);
      hungUpAt = now;
    }
    if (reaped && (hungUpAt < 0 || !ownSession || host::SignalSession(child, 0) == 0)) break;
    if (killedAt < 0 && hungUpAt >= 0 && now - hungUpAt >= kChildHangUpMicros) {
      KillChild(child, reaped, ownSession);
      killedAt = now;
    } else if (killedAt >= 0 && now - killedAt >= kChildKillMicros) {
      break;
    }
    const int waitMs = hungUpAt >= 0 ? kChildPollMs : pidfd >= 0 ? kChildWatchMs : kChildPollMs;
    host::RunEvents(waitMs);
  }
  if (watch >= 0) host::RemoveWatch(watch);
  if (pidfd >= 0) close(pidfd);
}

// Runs the command and waits. Ctrl-C and Ctrl-\ typed at the terminal meanwhile are the
// child's to take (the console, handed over, lets them pass). A request to end the door
// ends the child first.
uint16_t RunChild(const host::HostCommand& command) {
  if (host::TerminationPending()) return kNoMemory;  // the door is ending: no child now
  int descriptors[kStandardHandles];
  StandardDescriptors(descriptors);
  GiveConsoleToChild(descriptors);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return kNoMemory;
  int null = KeepLineFromChild(descriptors);
  const int terminalHandle = PseudoTerminalHandle(descriptors);
  host::SuspendConsole();
  // The child must not run the door's handlers before it has put back the defaults.
  sigset_t terminating, oldMask;
  sigemptyset(&terminating);
  for (int signal : kTerminating) sigaddset(&terminating, signal);
  sigprocmask(SIG_BLOCK, &terminating, &oldMask);
  pid_t child = fork();
  if (child == 0) StartChild(command, descriptors, report[1], terminalHandle);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  close(report[1]);
  uint16_t result = 0;
  int status = 0;
  if (child < 0) {
    result = kNoMemory;
  } else {
    int error = 0;
    ssize_t got;
    do got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR && !host::TerminationPending());
    WaitForChild(child, terminalHandle >= 0, status);
    host::ForgetReadAheads();
    if (got == static_cast<ssize_t>(sizeof error)) result = DosErrorOf(error);
  }
  close(report[0]);
  if (null >= 0) close(null);
  TakeTerminalForeground();
  host::ResumeConsole();
  if (result != 0) return result;
  if (WIFEXITED(status)) {
    termination_status = static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) {
    termination_status = 0x0100;  // Ctrl-Break
  } else if (WIFSIGNALED(status)) {
    termination_status = static_cast<uint16_t>(0x0200 | (WTERMSIG(status) & 0xFF));
  }
  return 0;
}

// The host command a DOS program name stands for, or a DOS error.
uint16_t CommandFor(const std::string& path, const std::string& tail,
                    std::vector<std::string> environment, host::HostCommand& command) {
  std::string absolute;
  if (!host::AbsoluteDosPath(path, absolute)) return kPathNotFound;
  if (host::IsProcessorDrive(absolute[0])) {
    if (absolute != std::string("Z:\\") + host::kProcessorName) return kFileNotFound;
    command = host::CommandProcessorCommand(tail, std::move(environment));
    return 0;
  }
  std::string hostPath = host::HostPathOf(absolute);
  if (hostPath.empty()) return kPathNotFound;
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) return errno == ENOTDIR ? kPathNotFound : kFileNotFound;
  if (!S_ISREG(info.st_mode)) return kAccessDenied;
  if (UpperEnding(hostPath) == ".BAT") {
    command = host::BatchCommand(hostPath, tail, std::move(environment));
    return 0;
  }
  command.arguments = {hostPath};
  for (const std::string& word : host::TailWords(tail)) command.arguments.push_back(word);
  command.environment = std::move(environment);
  return 0;
}

}  // namespace

// The door's memory is away from before the execute (the loader has given it to the child)
// until after it (the loader reads it back): no termination signal may end the door
// meanwhile, only at its next wait.
uint16_t DosExecute(uint16_t pathSegment, uint16_t pathOffset, uint16_t blockSegment,
                    uint16_t blockOffset) {
  struct TerminationHeld {
    TerminationHeld() { host::HoldTermination(); }
    ~TerminationHeld() { host::ReleaseTerminationAtNextWait(); }
  } held;
  std::string path = ReadText(pathSegment, pathOffset, 128);
  uint16_t tailOffset =
      PeekWord(blockSegment, static_cast<uint16_t>(blockOffset + kExecCommandTail));
  uint16_t tailSegment =
      PeekWord(blockSegment, static_cast<uint16_t>(blockOffset + kExecCommandTail + 2));
  uint8_t length = PeekByte(tailSegment, tailOffset);
  std::string tail(reinterpret_cast<const char*>(RealPointer(tailSegment, tailOffset + 1)),
                   std::min<uint8_t>(length, 127));
  uint16_t environmentSegment =
      PeekWord(blockSegment, static_cast<uint16_t>(blockOffset + kExecEnvironment));
  if (environmentSegment == 0) environmentSegment = PeekWord(DosGetPsp(), kPspEnvironment);
  std::vector<std::string> environment;
  if (environmentSegment != 0 && !ReadEnvironment(environmentSegment, environment))
    return kBadEnvironment;
  HostPathVariable(environment);

  host::HostCommand command;
  uint16_t error = CommandFor(path, tail, std::move(environment), command);
  if (error != 0) return error;
  uint16_t childPsp = host::LoadChildMemory();
  if (childPsp == 0) return kNoMemory;
  if (child_start_hook) child_start_hook();
  error = RunChild(command);
  host::ReleaseChildMemory(childPsp);
  if (!command.startupFile.empty()) unlink(command.startupFile.c_str());
  return error;
}

uint16_t DosTerminationStatus() {
  uint16_t status = termination_status;
  termination_status = 0;
  return status;
}

uint16_t DosParseFileName(const char* text, uint8_t* fcb) {
  std::memset(fcb, 0, 16);
  std::memset(fcb + 1, ' ', 11);
  const char* at = text;
  while (*at == ' ' || *at == '\t' || (*at && std::strchr(":.;,=+", *at))) ++at;
  if (at[0] && at[1] == ':' && std::isalpha(static_cast<unsigned char>(at[0]))) {
    fcb[0] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(at[0])) - 'A' + 1);
    at += 2;
  }
  auto terminator = [](char c) {
    return c == '\0' || c == ' ' || c == '\t' || std::strchr("./\"[]<>|+=;,", c) != nullptr;
  };
  auto field = [&](int start, int width) {
    int i = 0;
    while (!terminator(*at)) {
      char c = *at++;
      if (c == '*') {
        for (; i < width; ++i) fcb[start + i] = '?';
        continue;
      }
      if (i < width)
        fcb[start + i++] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(c)));
    }
  };
  field(1, 8);
  if (*at == '.') {
    ++at;
    field(9, 3);
  }
  return static_cast<uint16_t>(at - text);
}

namespace host {
void ResetDosExec() {
  termination_status = 0;
  child_start_hook = {};
}

void SetChildStartHook(std::function<void()> hook) {
  child_start_hook = std::move(hook);
}

const PowerOnReset at_power_on{ResetStage::kHostResources, &ResetDosExec};

}  // namespace host

}  // namespace platform
