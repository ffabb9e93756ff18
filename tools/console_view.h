// An attached console: the door's screen drawn on the sysop's terminal by the door's own
// terminal renderer (only what changed, CP437 as UTF-8, 16 colours and blink), the terminal's
// bytes sent to the door as they come (the door decodes them as it decodes the keys of a
// terminal it runs on), and a shell's terminal relayed while one runs. It never waits on the
// door: keys are not read while the door has not taken the last ones.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "platform/linux/console/console_protocol.h"
#include "platform/linux/console/console_screen_sync.h"
#include "platform/linux/machine/text_screen.h"
#include "platform/linux/terminal/last_screen.h"
#include "platform/linux/terminal/terminal_renderer.h"
#include "tools/console_connection.h"
#include "tools/console_terminal.h"

namespace vaskor::tools {

// The key that detaches: Ctrl-], which no hot key is and the door never receives.
inline constexpr char kDetachKey = 0x1D;
// Keys not yet taken by the door past which the terminal is not read.
inline constexpr std::size_t kKeysAhead = 4096;
// A shell's terminal: autowrap on, colours off, cleared; given back to the door's screen.
inline constexpr char kShellScreen[] = "\x1b[0m\x1b[?7h\x1b[H\x1b[2J\x1b[?25h";
inline constexpr char kDoorScreen[] = "\x1b[0m\x1b[?7l";

enum class ViewEnd { kDetached, kDoorEnded, kLost, kBroken };

class ConsoleView {
 public:
  ConsoleView(ConsoleConnection& connection, ConsoleTerminal& terminal)
      : connection_(connection), terminal_(terminal) {}

  ViewEnd Run() {
    terminal_.Size(rows_, columns_);
    // Frames that came with the door's welcome.
    if (const std::optional<ViewEnd> end = TakeFrames()) return *end;
    Draw();
    while (true) {
      if (terminal_.Continued()) Redraw();
      if (terminal_.Resized()) {
        terminal_.Size(rows_, columns_);
        connection_.Send(console::FrameType::kWindow, console::WindowPayload(rows_, columns_));
        Redraw();
      }
      const bool reading = !connection_.Pending() || outstanding_ < kKeysAhead;
      pollfd fds[2] = {{STDIN_FILENO, static_cast<short>(reading ? POLLIN : 0), 0},
                       {connection_.Fd(),
                        static_cast<short>(POLLIN | (connection_.Pending() ? POLLOUT : 0)), 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return ViewEnd::kLost;
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        if (!ReadKeys()) return ViewEnd::kDetached;
      }
      if (fds[1].revents & POLLOUT) {
        if (!connection_.Flush()) return ViewEnd::kLost;
        outstanding_ = 0;
      }
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        const bool open = connection_.Receive();
        if (const std::optional<ViewEnd> end = TakeFrames()) return *end;
        if (!open) return ViewEnd::kLost;
        Draw();
      }
      if (connection_.Pending() && !connection_.Flush()) return ViewEnd::kLost;
      if (!connection_.Pending()) outstanding_ = 0;
    }
  }

  const platform::host::TextScreen& Screen() const { return screen_; }

 private:
  // False when the sysop detaches (or the terminal is gone).
  bool ReadKeys() {
    char bytes[1024];
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got <= 0) return false;
    const std::string_view keys(bytes, static_cast<std::size_t>(got));
    const std::size_t detach = keys.find(kDetachKey);
    const std::string_view sent = keys.substr(0, detach);
    if (!sent.empty()) {
      connection_.Send(console::FrameType::kKeys, sent);
      outstanding_ += sent.size();
    }
    if (detach == std::string_view::npos) return true;
    connection_.Flush();
    return false;
  }

  // The frames there are; an end when the door ended or sent nonsense.
  std::optional<ViewEnd> TakeFrames() {
    console::FrameType type{};
    std::string payload;
    bool broken = false;
    while (connection_.Next(type, payload, broken)) {
      switch (type) {
        case console::FrameType::kScreen:
          if (!console::ApplyScreenUpdate(payload, screen_)) return ViewEnd::kBroken;
          break;
        case console::FrameType::kBell:
          terminal_.Write("\a");
          break;
        case console::FrameType::kShellStart:
          shell_ = true;
          terminal_.Write(kShellScreen);
          connection_.Send(console::FrameType::kWindow, console::WindowPayload(rows_, columns_));
          break;
        case console::FrameType::kShellOutput:
          terminal_.Write(payload);
          break;
        case console::FrameType::kShellEnd:
          shell_ = false;
          terminal_.Write(kDoorScreen);
          renderer_.Invalidate();
          drawn_ = ~uint64_t{0};
          break;
        case console::FrameType::kEnded:
          Draw();
          return ViewEnd::kDoorEnded;
        default:
          break;  // what a later door may send
      }
    }
    if (broken) return ViewEnd::kBroken;
    return std::nullopt;
  }

  void Draw() {
    if (shell_ || screen_.changes == drawn_) return;
    std::string out;
    renderer_.Render(screen_, rows_, columns_, out);
    drawn_ = screen_.changes;
    terminal_.Write(out);
  }

  void Redraw() {
    if (shell_) return;  // the shell redraws its own, if it cares to (Ctrl-L)
    terminal_.Write(kDoorScreen);
    renderer_.Invalidate();
    drawn_ = ~uint64_t{0};
    Draw();
  }

  ConsoleConnection& connection_;
  ConsoleTerminal& terminal_;
  platform::host::TextScreen screen_{};
  platform::host::TerminalRenderer renderer_;
  uint64_t drawn_ = ~uint64_t{0};
  int rows_ = 25, columns_ = 80;
  bool shell_ = false;
  std::size_t outstanding_ = 0;
};

// The door's last screen as plain text, for the sysop's main screen once the door has ended.
inline std::string LastScreenOf(const platform::host::TextScreen& screen) {
  std::string text(platform::host::kLastScreenBytes, '\0');
  text.resize(platform::host::LastScreenText(screen, text.data()));
  return text;
}

}  // namespace vaskor::tools
