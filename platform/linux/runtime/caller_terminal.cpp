// Whether the caller's line is the door's own controlling terminal. A serial BBS under getty
// (or a BBS reached through ssh or telnetd) starts its doors on the caller's terminal, as
// standard input and output or named by tty:; that terminal's hang-up, which the kernel
// tells the door with SIGHUP, is then the caller's carrier going. The terminal is noted at
// start: once it has hung up, the process has none.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/linux/boot/machine_description.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/runtime/runtime_state.h"

namespace platform::host {
namespace {

bool has_terminal = false;
dev_t controlling_terminal = 0;

// The tty_nr field of /proc/self/stat: the controlling terminal's device, 0 for none.
bool ReadControllingTerminal(dev_t& device) {
  FILE* stat = std::fopen("/proc/self/stat", "r");
  if (stat == nullptr) return false;
  char text[1024];
  const std::size_t length = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[length] = '\0';
  const std::string fields(text);
  const std::size_t name_end = fields.rfind(')');  // the command name may hold anything
  if (name_end == std::string::npos) return false;
  char state = 0;
  int parent = 0, group = 0, session = 0;
  unsigned long tty = 0;
  if (std::sscanf(fields.c_str() + name_end + 1, " %c %d %d %d %lu", &state, &parent, &group,
                  &session, &tty) != 5 ||
      tty == 0) {
    return false;
  }
  device = makedev((tty >> 8) & 0xFFF, (tty & 0xFF) | ((tty >> 12) & 0xFFF00));
  return true;
}

bool IsControllingTerminal(const struct stat& info) {
  return S_ISCHR(info.st_mode) && info.st_rdev == controlling_terminal;
}

bool DescriptorIsControllingTerminal(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && IsControllingTerminal(info);
}

bool LineIsControllingTerminal(const std::string& line) {
  if (line == "stdio")
    return DescriptorIsControllingTerminal(STDIN_FILENO) ||
           DescriptorIsControllingTerminal(STDOUT_FILENO);
  if (line.compare(0, 4, "tty:") != 0) return false;
  const std::string path = line.substr(4);
  if (path == "/dev/tty") return true;  // the controlling terminal by its other name
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && IsControllingTerminal(info);
}

}  // namespace

void NoteControllingTerminal() {
  has_terminal = ReadControllingTerminal(controlling_terminal);
}

void ResetControllingTerminal() {
  has_terminal = false;
  controlling_terminal = 0;
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetControllingTerminal};

bool CallerLineIsControllingTerminal() {
  if (!has_terminal) return false;
  for (const std::string& line : WiredLines(BootedDescription()))
    if (LineIsControllingTerminal(line)) return true;
  return false;
}

}  // namespace platform::host
