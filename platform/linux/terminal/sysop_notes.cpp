// The sysop's notes on standard error. A note written while the door's screen is drawn on
// the terminal would land on that screen and be drawn over (or, on the alternate screen,
// vanish with it), so it waits for the terminal to be given back.
#include "platform/sysop_notes.h"

#include <unistd.h>

#include <set>
#include <string>

#include "platform/linux/runtime/power_on.h"
#include "platform/linux/terminal/host_console.h"

namespace platform {
namespace {

std::set<std::string> noted;
std::string pending;  // lines waiting for the terminal, each ending in LF

void WriteAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, text, size);
    if (done < 0) return;  // nowhere to say it: the call goes on regardless
    text += done;
    size -= static_cast<std::size_t>(done);
  }
}

}  // namespace

void NoteForSysop(const std::string& line) {
  if (!noted.insert(line).second) return;
  const std::string text = line + "\n";
  if (host::ConsoleOnTerminal() && isatty(STDERR_FILENO) == 1) {
    pending += text;
  } else {
    WriteAll(STDERR_FILENO, text.data(), text.size());
  }
}

namespace host {

void EmitPendingSysopNotes() {
  // No allocation and no freeing here: this runs in signal handlers too.
  if (pending.empty()) return;
  WriteAll(STDERR_FILENO, pending.data(), pending.size());
  pending.clear();
}

void ResetSysopNotes() {
  noted.clear();
  pending.clear();
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetSysopNotes};

}  // namespace host
}  // namespace platform
