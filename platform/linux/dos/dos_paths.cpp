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
#include <vector>

#include "platform/dos_files.h"
#include "platform/linux/boot/machine_description.h"
#include "platform/linux/dos/dos_host.h"

namespace platform {
namespace {

constexpr char kDefaultDrive = 'C';

const std::string& RootOf(char drive) {
  return host::DriveRoot(host::BootedDescription(), drive);
}

std::string HostWorkingDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
}

bool InsideRoot(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The drive and DOS directory of the host's working directory: the mapped drive whose root
// holds it most closely, else C:.
char CurrentDrive(std::string& dosDirectory) {
  const std::string cwd = HostWorkingDirectory();
  char best = 0;
  std::size_t bestLength = 0;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string root = RootOf(drive);
    if (root.empty() || !InsideRoot(cwd, root)) continue;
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
  std::string rest = cwd.substr(bestLength);
  dosDirectory.clear();
  for (char ch : rest)
    dosDirectory +=
        ch == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (dosDirectory.empty()) dosDirectory = "\\";
  return best;
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// The entry of directory called name, exactly or else in another case.
bool FindEntry(const std::string& directory, const std::string& name, std::string& found) {
  struct stat info {};
  if (lstat(Join(directory, name).c_str(), &info) == 0) {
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
  return match;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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
  std::string name = dosPath;
  if (const std::size_t slash = name.find_last_of("\\/"); slash != std::string::npos) {
    name = name.substr(slash + 1);
  } else if (name.size() >= 2 && name[1] == ':') {
    name = name.substr(2);  // "C:NUL"
  }
  if (!name.empty() && name.back() == ':') name.pop_back();  // "NUL:"
  name = name.substr(0, name.find('.'));                     // "NUL.TXT" is NUL too
  if (strcasecmp(name.c_str(), "NUL") == 0) return DosDevice::kNul;
  if (strcasecmp(name.c_str(), "CON") == 0) return DosDevice::kCon;
  return DosDevice::kNone;
}

uint16_t ResolveDosPath(const std::string& dosPath, std::string& hostPath, bool& exists) {
  exists = false;
  std::string path = dosPath;
  if (path.empty()) return kDosFileNotFound;
  // The devices answer in every directory, as on DOS.
  switch (DeviceNamed(path)) {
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
  std::string dosDirectory;
  const char current = CurrentDrive(dosDirectory);
  char drive = current;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    path = path.substr(2);
  }
  const std::string root = RootOf(drive);
  if (root.empty()) return kDosBadDrive;
  const bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  // A relative path starts at the host's working directory on the current drive, at the root
  // of any other drive.
  std::string directory = absolute || drive != current ? root : HostWorkingDirectory();
  if (!InsideRoot(directory, root)) directory = root;

  const std::vector<std::string> parts = SplitComponents(path);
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
    if (!FindEntry(directory, part, found)) {
      if (!last) return kDosPathNotFound;
      hostPath = Join(directory, part);
      return 0;
    }
    const std::string next = Join(directory, found);
    if (last) {
      hostPath = next;
      exists = true;
      return 0;
    }
    if (!IsDirectory(next)) return kDosPathNotFound;
    directory = next;
  }
  // The path named a directory ("C:\", "..").
  hostPath = directory;
  exists = true;
  return 0;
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
  std::string dosDirectory;
  const char drive = CurrentDrive(dosDirectory);
  return std::string(1, drive) + ":" + dosDirectory;
}

std::string HostPath(const std::string& dosPath) {
  std::string hostPath;
  bool exists = false;
  if (host::ResolveDosPath(dosPath, hostPath, exists) != 0) return "";
  return hostPath;
}

}  // namespace platform
