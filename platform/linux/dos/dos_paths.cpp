// DOS paths on the host file system: drive letters (the machine's description maps them: C:
// is the host root unless VASKOR_DRIVE_<letter> names a host directory), "\" and "/" as
// separators, each component matched without regard to case, "." and "..", relative paths
// from the current directory.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"
#include "platform/linux/boot/machine_description.h"
#include "platform/linux/dos/dos_host.h"
#include "platform/linux/runtime/host_events.h"

namespace platform {
namespace {

constexpr char kDefaultDrive = 'C';

const std::string& RootOf(char drive) {
  return host::DriveRoot(host::BootedDescription(), drive);
}

bool InsideRoot(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The drive and DOS directory of a host directory: the mapped drive whose root holds it most
// closely, else C:.
char DriveHolding(const std::string& hostDirectory, std::string& dosDirectory) {
  char best = 0;
  std::size_t bestLength = 0;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string& root = RootOf(drive);
    if (root.empty() || !InsideRoot(hostDirectory, root)) continue;
    const std::size_t length = root == "/" ? 0 : root.size();
    if (best == 0 || length > bestLength) {
      best = drive;
      bestLength = length;
    }
  }
  if (best == 0) {
    dosDirectory = "\\";
    return kDefaultDrive;
  }
  dosDirectory.clear();
  for (std::size_t i = bestLength; i < hostDirectory.size(); ++i) {
    const char ch = hostDirectory[i];
    dosDirectory +=
        ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  if (dosDirectory.empty()) dosDirectory = "\\";
  return best;
}

// The host's working directory and the drive and DOS directory it is. Only the door's own
// change of directory moves it (a child program runs in a process of its own), so the host is
// asked at the boot and after each change, not at every path.
struct WorkingDirectory {
  std::string host = "/";
  char drive = kDefaultDrive;
  std::string dos = "\\";
};
WorkingDirectory working_directory;

bool IsSeparator(char ch) {
  return ch == '\\' || ch == '/';
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// The entry of directory called name, exactly or else in another case, with its state (st_mode
// 0 for a link that leads nowhere).
bool FindEntry(const std::string& directory, const std::string& name, std::string& found,
               struct stat& info) {
  const std::string exact = Join(directory, name);
  if (stat(exact.c_str(), &info) == 0) {
    found = name;
    return true;
  }
  if (lstat(exact.c_str(), &info) == 0) {
    info.st_mode = 0;
    found = name;
    return true;
  }
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return false;
  bool match = false;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      match = true;
      break;
    }
  }
  closedir(dir);
  if (match && stat(Join(directory, found).c_str(), &info) != 0) info.st_mode = 0;
  return match;
}

// The host path of a path of names only, none of them "." or "..", from directory: the entry
// itself when every name is spelled as on the host, which one look finds out. False for any
// other path.
bool PlainHostPath(std::string_view path, const std::string& directory, std::string& host) {
  host.reserve(directory.size() + path.size() + 1);
  host.assign(directory == "/" ? std::string_view() : std::string_view(directory));
  bool named = false;
  for (std::size_t at = 0; at < path.size();) {
    if (IsSeparator(path[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view name = path.substr(at, end - at);
    if (name == "." || name == "..") return false;
    host += '/';
    host += name;
    named = true;
    at = end;
  }
  return named;
}

// The path's names one by one from directory, each matched without regard to case.
uint16_t WalkDosPath(std::string directory, const std::string& root, std::string_view path,
                     std::string& hostPath, bool& exists, struct stat* state) {
  struct stat ignored {};
  struct stat& info = state != nullptr ? *state : ignored;
  const std::vector<std::string> parts = host::SplitComponents(std::string(path));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part == ".") {
      continue;
    }
    if (part == "..") {
      // Never above the drive's root.
      if (directory != root) {
        const std::size_t slash = directory.rfind('/');
        directory = slash == 0 ? "/" : directory.substr(0, slash);
        if (!InsideRoot(directory, root)) directory = root;
      }
      continue;
    }
    std::string found;
    if (!FindEntry(directory, part, found, info)) {
      info.st_mode = 0;
      if (!last) return host::kDosPathNotFound;
      hostPath = Join(directory, part);
      return 0;
    }
    std::string next = Join(directory, found);
    if (last) {
      hostPath = std::move(next);
      exists = true;
      return 0;
    }
    if (!S_ISDIR(info.st_mode)) return host::kDosPathNotFound;
    directory = std::move(next);
  }
  // The path named a directory ("C:\", "..").
  hostPath = directory;
  exists = true;
  if (state != nullptr && stat(directory.c_str(), &info) != 0) info.st_mode = 0;
  return 0;
}

}  // namespace

namespace host {

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char ch : path) {
    if (ch == '\\' || ch == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += ch;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

DosDevice DeviceNamed(const std::string& dosPath) {
  std::string_view name = dosPath;
  std::size_t start = name.size();
  while (start > 0 && !IsSeparator(name[start - 1])) --start;
  if (start > 0) {
    name.remove_prefix(start);
  } else if (name.size() >= 2 && name[1] == ':') {
    name.remove_prefix(2);  // "C:NUL"
  }
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);  // "NUL:"
  name = name.substr(0, name.find('.'));                           // "NUL.TXT" is NUL too
  if (name.size() != 3) return DosDevice::kNone;
  if (strncasecmp(name.data(), "NUL", 3) == 0) return DosDevice::kNul;
  if (strncasecmp(name.data(), "CON", 3) == 0) return DosDevice::kCon;
  return DosDevice::kNone;
}

void NoteWorkingDirectory() {
  char buffer[PATH_MAX];
  working_directory.host = getcwd(buffer, sizeof buffer) == nullptr ? "/" : buffer;
  working_directory.drive = DriveHolding(working_directory.host, working_directory.dos);
}

uint16_t ResolveDosPath(const std::string& dosPath, std::string& hostPath, bool& exists,
                        struct stat* state) {
  exists = false;
  if (state != nullptr) state->st_mode = 0;
  std::string_view path = dosPath;
  if (path.empty()) return kDosFileNotFound;
  // The devices answer in every directory, as on DOS.
  switch (DeviceNamed(dosPath)) {
    case DosDevice::kNul:
      hostPath = "/dev/null";
      exists = true;
      return 0;
    case DosDevice::kCon:
      hostPath = "/dev/tty";
      exists = true;
      return 0;
    case DosDevice::kNone:
      break;
  }
  FlushOutputBeforeHostWork();
  const char current = working_directory.drive;
  char drive = current;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    path.remove_prefix(2);
  }
  const std::string& root = RootOf(drive);
  if (root.empty()) return kDosBadDrive;
  const bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  // A relative path starts at the host's working directory on the current drive, at the root
  // of any other drive.
  const std::string& start = absolute || drive != current ? root : working_directory.host;
  const std::string& directory = InsideRoot(start, root) ? start : root;
  // The common path, every name spelled as on the host: one look at the whole of it.
  std::string whole;
  struct stat info {};
  if (PlainHostPath(path, directory, whole) && stat(whole.c_str(), &info) == 0) {
    hostPath = std::move(whole);
    exists = true;
    if (state != nullptr) *state = info;
    return 0;
  }
  return WalkDosPath(directory, root, path, hostPath, exists, state);
}

bool ReadOnlyOnHost(const std::string& hostPath, const struct stat& info) {
  return (info.st_mode & S_IWUSR) == 0 || access(hostPath.c_str(), W_OK) != 0;
}

uint16_t DosErrorFor(int hostErrno) {
  switch (hostErrno) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyFiles;
    case EBADF:
      return kDosBadHandle;
    case EEXIST:
      return kDosFileExists;
    case EAGAIN:
      return kDosSharingViolation;
    case ENXIO:  // a socket's name, a FIFO without a reader, a device without its hardware
      return kDosFileNotFound;
    default:
      return kDosAccessDenied;  // EACCES, EPERM, EISDIR, EROFS and the rest
  }
}

}  // namespace host

std::string CurrentDirectory() {
  return std::string(1, working_directory.drive) + ":" + working_directory.dos;
}

std::string HostPath(const std::string& dosPath) {
  std::string hostPath;
  bool exists = false;
  if (host::ResolveDosPath(dosPath, hostPath, exists) != 0) return "";
  return hostPath;
}

}  // namespace platform
