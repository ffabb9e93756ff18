// The sysop's terminal while quendril-console is attached: raw keys (Ctrl-C, Ctrl-Z and the
// rest are keys for the door, as on the PC), the alternate screen with autowrap off (the door's
// screen is drawn cell by cell), and the terminal given back as it was at every end: a detach,
// the door's end, and every signal that ends or stops the client (a SIGKILL excepted, which
// no program can see).
#pragma once

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace vaskor::tools {

namespace console_terminal_detail {

inline constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[H\x1b[2J";
inline constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h\x1b[?1049l";
// Every signal whose default ends the process, and can be caught.
inline constexpr int kEnding[] = {SIGHUP,  SIGINT,  SIGQUIT,  SIGILL,    SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,  SIGSEGV,   SIGUSR2, SIGALRM,
                                  SIGTERM, SIGXCPU, SIGXFSZ,  SIGVTALRM, SIGPROF, SIGIO,
                                  SIGPWR,  SIGSYS,  SIGSTKFLT};

inline termios saved{};
inline volatile sig_atomic_t taken = 0;
inline volatile sig_atomic_t resized = 0;
inline volatile sig_atomic_t continued = 0;

// Writes everything; used from signal handlers too.
inline void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(STDOUT_FILENO, data, size);
    if (done > 0) {
      data += done;
      size -= static_cast<std::size_t>(done);
    } else if (done < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the terminal is gone
    }
  }
}

inline void Give() {
  if (!taken) return;
  taken = 0;
  WriteAll(kLeave, sizeof kLeave - 1);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

inline void Take() {
  termios raw = saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  WriteAll(kEnter, sizeof kEnter - 1);
  taken = 1;
}

// The handler was reset as the signal came: raised again, it does what it would have done.
inline void OnEnding(int signal) {
  const int savedErrno = errno;
  Give();
  ::raise(signal);
  errno = savedErrno;
}

inline void OnStop(int) {
  const int savedErrno = errno;
  Give();
  ::raise(SIGSTOP);
  errno = savedErrno;
}

inline void OnContinue(int) {
  continued = 1;
}
inline void OnResize(int) {
  resized = 1;
}

inline void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace console_terminal_detail

class ConsoleTerminal {
 public:
  ~ConsoleTerminal() { Stop(); }

  // Takes the terminal over; false, with why in error, when standard input and output are
  // not one.
  bool Start(std::string& error) {
    namespace detail = console_terminal_detail;
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO) ||
        ::tcgetattr(STDIN_FILENO, &detail::saved) != 0) {
      error = "the console needs a terminal (standard input and output)";
      return false;
    }
    for (int signal : detail::kEnding)
      detail::Handle(signal, detail::OnEnding, SA_RESETHAND | SA_NODEFER);
    detail::Handle(SIGTSTP, detail::OnStop, 0);
    detail::Handle(SIGTTIN, detail::OnStop, 0);
    detail::Handle(SIGTTOU, detail::OnStop, 0);
    detail::Handle(SIGCONT, detail::OnContinue, 0);
    detail::Handle(SIGWINCH, detail::OnResize, 0);
    detail::Handle(SIGPIPE, SIG_IGN, 0);
    detail::Take();
    return true;
  }

  void Stop() { console_terminal_detail::Give(); }

  // Back from a stop: the terminal is taken again, and true says that it must be redrawn.
  bool Continued() {
    namespace detail = console_terminal_detail;
    if (!detail::continued) return false;
    detail::continued = 0;
    detail::Take();
    return true;
  }
  bool Resized() {
    if (!console_terminal_detail::resized) return false;
    console_terminal_detail::resized = 0;
    return true;
  }

  void Size(int& rows, int& columns) const {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      rows = size.ws_row;
      columns = size.ws_col;
    }
  }

  void Write(const std::string& text) const {
    console_terminal_detail::WriteAll(text.data(), text.size());
  }
};

}  // namespace vaskor::tools
