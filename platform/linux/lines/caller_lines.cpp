// The devices and open files the COM ports' lines use, told apart by identity rather than by
// name: one terminal may be named /dev/tty, /dev/pts/3, /dev/stdin or a symbolic link, and a
// descriptor may be a copy of another.
#include "platform/linux/lines/caller_lines.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace platform::host {
namespace {

// What a descriptor or a path leads to.
struct Identity {
  enum class Kind : uint8_t {
    kFile,          // a file, pipe or socket: the same open object has the same st_dev, st_ino
    kDevice,        // a character device: the same device number is the same device
    kSomeTerminal,  // a console indirection whose terminal cannot be told: any terminal
  };
  Kind kind = Kind::kFile;
  dev_t device = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  bool terminal = false;  // known for descriptors only
};
using Kind = Identity::Kind;

// The character devices that stand for another terminal.
const dev_t kControllingTerminal = makedev(5, 0);  // /dev/tty
const dev_t kSystemConsole = makedev(5, 1);        // /dev/console
const dev_t kForegroundConsole = makedev(4, 0);    // /dev/tty0

// The kernel's 32-bit form of a device number (TIOCGDEV, /proc/<pid>/stat).
dev_t DecodeDevice(unsigned int value) {
  return makedev((value >> 8) & 0xFFF, (value & 0xFF) | ((value >> 12) & 0xFFF00));
}

// The process's controlling terminal, which /dev/tty leads to; nullopt without one.
std::optional<dev_t> ControllingTerminal() {
  std::FILE* file = std::fopen("/proc/self/stat", "re");
  if (file == nullptr) return std::nullopt;
  char text[512];
  const size_t size = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[size] = '\0';
  // The command name in parentheses may hold anything; the numbers follow its last ')'.
  const char* rest = std::strrchr(text, ')');
  char state = 0;
  int parent = 0, group = 0, session = 0;
  unsigned int terminal = 0;
  if (rest == nullptr ||
      std::sscanf(rest + 1, " %c %d %d %d %u", &state, &parent, &group, &session, &terminal) != 5 ||
      terminal == 0) {
    return std::nullopt;
  }
  return DecodeDevice(terminal);
}

std::optional<Identity> OfDevice(dev_t device) {
  if (device == kControllingTerminal) {
    const std::optional<dev_t> real = ControllingTerminal();
    if (!real) return std::nullopt;  // nothing to open there: no line can use it
    device = *real;
  }
  if (device == kSystemConsole || device == kForegroundConsole) {
    return Identity{Kind::kSomeTerminal};
  }
  return Identity{Kind::kDevice, device};
}

std::optional<Identity> OfStat(const struct stat& info) {
  if (S_ISCHR(info.st_mode)) return OfDevice(info.st_rdev);
  return Identity{Kind::kFile, 0, info.st_dev, info.st_ino};
}

std::optional<Identity> OfDescriptor(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  // An open terminal knows which one it is, also when it was opened through /dev/tty.
  unsigned int real = 0;
  if (S_ISCHR(info.st_mode) && ioctl(fd, TIOCGDEV, &real) == 0) info.st_rdev = DecodeDevice(real);
  std::optional<Identity> identity = OfStat(info);
  if (identity) identity->terminal = isatty(fd) == 1;
  return identity;
}

std::optional<Identity> OfPath(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return OfStat(info);
}

bool Same(const Identity& a, const Identity& b) {
  if (a.kind == Kind::kSomeTerminal) return b.kind == Kind::kSomeTerminal || b.terminal;
  if (b.kind == Kind::kSomeTerminal) return a.terminal;
  if (a.kind != b.kind) return false;
  return a.kind == Kind::kDevice ? a.device == b.device : a.dev == b.dev && a.ino == b.ino;
}

bool IsSocket(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool IsCharacterDevice(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// What of the program's existing descriptors and devices a line of this name would use,
// counting only what that kind of line accepts (a socket line takes no terminal, a tty line
// no plain file). The other lines (tcp, listen, pty) make new sockets or terminals.
std::vector<Identity> LineIdentities(const std::string& line) {
  std::vector<std::optional<Identity>> found;
  if (line == "stdio") {
    found = {OfDescriptor(STDIN_FILENO), OfDescriptor(STDOUT_FILENO)};
  } else if (line.rfind("socket:", 0) == 0) {
    char* end = nullptr;
    const long fd = std::strtol(line.c_str() + 7, &end, 10);
    if (end != line.c_str() + 7 && *end == '\0' && fd >= 0 && fd <= INT_MAX &&
        IsSocket(static_cast<int>(fd))) {
      found = {OfDescriptor(static_cast<int>(fd))};
    }
  } else if (line.rfind("tty:", 0) == 0 && IsCharacterDevice(line.substr(4))) {
    found = {OfPath(line.substr(4))};
  }
  std::vector<Identity> identities;
  for (const std::optional<Identity>& identity : found) {
    if (identity) identities.push_back(*identity);
  }
  return identities;
}

}  // namespace

bool CarriesCallerLine(int fd, const std::vector<std::string>& lines) {
  const std::optional<Identity> mine = OfDescriptor(fd);
  if (!mine) return false;
  for (const std::string& name : lines) {
    for (const Identity& line : LineIdentities(name)) {
      if (Same(*mine, line)) return true;
    }
  }
  return false;
}

}  // namespace platform::host
