// The sysop's terminal session: the choice between drawing on the terminal and running
// headless, raw keys, the alternate screen, and giving the terminal back at every end of the
// program, signals included.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/boot/machine_description.h"
#include "platform/linux/console/console_service.h"
#include "platform/linux/lines/caller_lines.h"
#include "platform/linux/machine/speaker.h"
#include "platform/linux/machine/text_screen.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/host_time.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/terminal/host_console.h"
#include "platform/linux/terminal/last_screen.h"
#include "platform/linux/terminal/terminal_input.h"
#include "platform/linux/terminal/terminal_renderer.h"

namespace platform::host {
namespace {

// Entered with the alternate screen, autowrap off; left in the opposite order.
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?7l\x1b[H\x1b[2J";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h\x1b[?1049l";
constexpr int64_t kFlushIntervalMicros = 30'000;
// A sweep of tones (the kit's beeps follow each other closely) is one bell to a terminal.
constexpr int64_t kBellIntervalMicros = 250'000;

struct Session {
  bool started = false;
  bool drawing = false;        // the screen is drawn on standard output
  bool keyboard = false;       // standard input is in raw mode
  bool streamIsLine = false;   // standard input or output carries a caller's line
  bool onTerminal = false;     // the screen and keys are to be the terminal's
  int textFd = STDOUT_FILENO;  // where the standard output texts go; -1: nowhere
  bool suspended = false;
  termios savedModes{};
  TerminalRenderer renderer;
  uint64_t drawnChanges = ~uint64_t{0};
  int64_t lastFlush = 0;
  int bellsHeard = 0;  // the speaker's tones already turned into bells (or let pass)
  int64_t lastBell = -kBellIntervalMicros;
  int rows = 25, columns = 80;
};
Session session;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t handed_over = 0;

// Writes everything, also to a non-blocking terminal. Used from signal handlers too.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done > 0) {
      data += done;
      size -= static_cast<std::size_t>(done);
    } else if (done < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, 100);
    } else if (done < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the terminal is gone
    }
  }
}

void QuerySize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    session.rows = size.ws_row;
    session.columns = size.ws_col;
  }
}

void OnResize(int) {
  resized = 1;
}

void EnterRawMode() {
  termios raw = session.savedModes;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void TakeTerminal() {
  if (session.keyboard) EnterRawMode();
  PauseTerminalInput(false);
  if (session.drawing) {
    WriteAll(STDOUT_FILENO, kEnterScreen, sizeof kEnterScreen - 1);
    QuerySize();
    session.renderer.Invalidate();
    session.drawnChanges = ~uint64_t{0};
  }
}

void GiveTerminalBack() {
  PauseTerminalInput(true);
  if (session.drawing) WriteAll(STDOUT_FILENO, kLeaveScreen, sizeof kLeaveScreen - 1);
  if (session.keyboard) tcsetattr(STDIN_FILENO, TCSANOW, &session.savedModes);
}

// Ctrl-Z from a shell's job control (SIGTSTP) gives the terminal back before the process
// stops; when it goes on (SIGCONT) the terminal is taken again and the screen redrawn.
void OnStop(int) {
  const int savedErrno = errno;
  if (!session.suspended) GiveTerminalBack();
  raise(SIGSTOP);
  errno = savedErrno;
}

void OnContinue(int) {
  continued = 1;
}

void InstallJobControl() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = OnStop;
  sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, nullptr);
}

// A tone started since the last look is a bell, unless one rang a moment ago.
void RingNewTones() {
  const int tones = BellCount();
  if (tones == session.bellsHeard) return;
  session.bellsHeard = tones;
  const int64_t now = MonotonicMicros();
  if (now - session.lastBell < kBellIntervalMicros) return;
  session.lastBell = now;
  if (ConsoleOnTerminal()) WriteAll(STDOUT_FILENO, "\a", 1);
}

void LeaveLastScreen() {
  static char text[kLastScreenBytes];  // not on the stack of a signal handler
  WriteAll(STDOUT_FILENO, text, LastScreenText(Screen(), text));
}

// The terminal follows the model: run by the event loop before it blocks and every flush
// interval while the door writes without waiting.
void PumpConsole() {
  RingNewTones();
  FlushConsole();
}

}  // namespace

void StartConsole() {
  PrepareConsole();
  TakeConsoleTerminal();
}

void PrepareConsole() {
  if (session.started) return;
  session.started = true;
  const MachineDescription& machine = BootedDescription();
  const bool none = machine.headless;
  const std::vector<std::string> lines = WiredLines(machine);
  // A standard stream that is also a caller's line is not the sysop's terminal, whatever
  // else it is: keys read there would be the caller's, and a screen drawn there the caller's
  // to see. The console then runs headless.
  const bool inputIsLine = CarriesCallerLine(STDIN_FILENO, lines);
  const bool outputIsLine = CarriesCallerLine(STDOUT_FILENO, lines);
  session.streamIsLine = inputIsLine || outputIsLine;
  if (outputIsLine) session.textFd = CarriesCallerLine(STDERR_FILENO, lines) ? -1 : STDERR_FILENO;
  if (!machine.consoleSocket.empty()) StartConsoleService(machine.consoleSocket);
  session.onTerminal = !none && !session.streamIsLine;
}

void TakeConsoleTerminal() {
  if (!session.onTerminal || session.drawing || session.keyboard) return;
  session.drawing = isatty(STDOUT_FILENO) == 1;
  session.keyboard = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &session.savedModes) == 0;
  if (session.drawing || session.keyboard) {
    InstallJobControl();
    session.bellsHeard = BellCount();
    AddHostTask(kFlushIntervalMicros, PumpConsole);
  }
  TakeTerminal();
  if (session.keyboard) StartTerminalInput(STDIN_FILENO);
}

bool ConsoleOnTerminal() {
  return session.drawing && !session.suspended;
}
bool StandardOutputIsLine() {
  return session.streamIsLine;
}

void FlushConsole() {
  if (continued) {
    continued = 0;
    if (session.started && !session.suspended && (session.drawing || session.keyboard)) {
      TakeTerminal();
    }
  }
  if (!ConsoleOnTerminal()) return;
  if (resized) {
    resized = 0;
    QuerySize();
    session.renderer.Invalidate();
    session.drawnChanges = ~uint64_t{0};
  }
  session.lastFlush = MonotonicMicros();
  const TextScreen& screen = Screen();
  if (screen.changes == session.drawnChanges) return;
  std::string out;
  session.renderer.Render(screen, session.rows, session.columns, out);
  session.drawnChanges = screen.changes;
  WriteAll(STDOUT_FILENO, out.data(), out.size());
}

// From here on the program runs headless: nothing more is drawn and no key is read. The
// alternate screen is thrown away as it is left, so what the door showed last is written
// again on the main screen, where the sysop can still read why the door ended.
void RestoreConsole() {
  EndConsoleService();
  if (!session.suspended) {
    GiveTerminalBack();
    if (session.drawing) LeaveLastScreen();
  }
  session.drawing = false;
  session.keyboard = false;
  session.started = true;
}

void SuspendConsole() {
  handed_over = 1;
  HandConsoleServiceOver(true);
  if (session.suspended || !session.started) return;
  FlushConsole();
  GiveTerminalBack();
  session.suspended = true;
}

bool ConsoleHandedOver() {
  return handed_over != 0;
}

// A client attached to the console served on a socket is the console's terminal.
int ConsoleScreenDescriptor() {
  const int attached = ConsoleServiceTerminal();
  return attached >= 0 ? attached : session.drawing ? STDOUT_FILENO : -1;
}
int ConsoleKeyboardDescriptor() {
  const int attached = ConsoleServiceTerminal();
  return attached >= 0 ? attached : session.keyboard ? STDIN_FILENO : -1;
}
bool ConsoleIsPseudoTerminal() {
  return ConsoleServiceTerminal() >= 0;
}

void ResumeConsole() {
  handed_over = 0;
  HandConsoleServiceOver(false);
  if (!session.suspended || !session.started) return;
  session.suspended = false;
  TakeTerminal();
  FlushConsole();
}

void WriteStandardStream(const std::string& text) {
  if (session.textFd >= 0) WriteAll(session.textFd, text.data(), text.size());
}

void ResetTerminalSession() {
  if (session.started && (session.drawing || session.keyboard)) {
    RestoreConsole();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGWINCH, SIGTSTP, SIGCONT}) sigaction(signal, &action, nullptr);
  }
  session = Session{};
  resized = 0;
  continued = 0;
  handed_over = 0;
}

const PowerOnReset at_power_on{ResetStage::kHostResources, &ResetTerminalSession};

}  // namespace platform::host
