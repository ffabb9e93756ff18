// pty: a pseudo-terminal for a terminal program (picocom, minicom, screen) to call in on.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/linux/lines/terminal_lines.h"
#include "platform/linux/runtime/host_events.h"

namespace platform::host {

namespace {
constexpr int kTerminalWaitMs = 55;
constexpr int kReadPollMs = 10;
// The kernel hands written bytes to the slave's queue a moment later, so an empty queue
// counts only once it has stayed empty this long.
constexpr int kSettleMs = 50;
}  // namespace

PtyLine::~PtyLine() {
  if (master_ >= 0) close(master_);
}

bool PtyLine::Open(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || !ptsname(master_)) {
    error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  path_ = ptsname(master_);
  // The slave side passes bytes untouched, whoever opens it. Opening and closing it once also
  // puts the master into the hung-up state that shows when no terminal holds the slave.
  const int slave = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave >= 0) {
    termios settings{};
    if (tcgetattr(slave, &settings) == 0) {
      cfmakeraw(&settings);
      tcsetattr(slave, TCSANOW, &settings);
    }
    close(slave);
  }
  return true;
}

bool PtyLine::SlaveOpen() const {
  pollfd state{master_, POLLIN, 0};
  poll(&state, 1, 0);
  return !(state.revents & POLLHUP);
}

void PtyLine::Poll() {
  if (connected() || master_ < 0) return;
  if (SlaveOpen()) Attach(master_, master_);
}

void PtyLine::Drain(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  FdLine::Drain(timeoutMs);
  if (master_ < 0 || !SlaveOpen()) return;
  // The bytes the terminal has still to read wait in the slave's input queue.
  const int slave = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return;
  int emptyMs = 0;
  while (emptyMs < kSettleMs && std::chrono::steady_clock::now() < deadline) {
    poll(nullptr, 0, kReadPollMs);
    int unread = 0;
    if (ioctl(slave, TIOCINQ, &unread) != 0) break;
    emptyMs = unread > 0 ? 0 : emptyMs + kReadPollMs;
  }
  close(slave);
}

void PtyLine::WaitForTerminal() {
  while (!connected()) {
    RunEvents(kTerminalWaitMs);
    Poll();
  }
}

}  // namespace platform::host
