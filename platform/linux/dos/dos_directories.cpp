// DOS directory services over the host file system: each drive has a current directory
// (the current drive's is also the host's working directory, so relative host paths agree),
// and find-first sees the regular files and directories whose host names are valid 8.3
// names, in upper case.
#include "platform/dos_directories.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/cpu.h"
#include "platform/dos_files.h"
#include "platform/linux/boot/machine_description.h"
#include "platform/linux/dos/dos_drives.h"
#include "platform/linux/dos/dos_host.h"
#include "platform/linux/runtime/host_events.h"

namespace platform {
namespace host {
namespace {

// With 32-bit inode numbers, offsets and times (a 32-bit ARM board's default), readdir gives
// up at the first large inode number or directory offset, and stat at a file dated past
// 2038: names are then not found.
static_assert(sizeof(ino_t) == 8 && sizeof(off_t) == 8 && sizeof(time_t) == 8,
              "build with 64-bit file offsets and time (_FILE_OFFSET_BITS=64, _TIME_BITS=64)");

constexpr uint16_t kErrorFileNotFound = 2, kErrorPathNotFound = 3, kErrorBadDrive = 15,
                   kErrorNoMoreFiles = 18;

// Drives count from 0 for A:, and current indexes directory. The stored directories have neither
// drive letter nor leading backslash, which SpelledBelowRoot and StartFromWorkingDirectory both
// keep to.
struct Drives {
  uint8_t current = 2;                      // C:
  std::array<std::string, 26> directory{};  // "" root, "BBS\DOORS"
};

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

const std::string& MappedRoot(char letter) {
  return DriveRoot(BootedDescription(), letter);
}

Drives drives_state;

Drives& TheDrives() {
  return drives_state;
}

// The drive and directory the host's working directory is, when a drive holds it.
void StartFromWorkingDirectory(Drives& drives) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return;
  std::string dos = DosPathOf(buffer);
  // DosPathOf gives "" when no drive holds the directory, and at least "C:\" otherwise. For
  // "C:\BBS\DOORS" the drive becomes 2 and the directory "BBS\DOORS"; on an early return the
  // defaults stand.
  if (dos.size() < 3) return;
  drives.current = static_cast<uint8_t>(dos[0] - 'A');
  drives.directory[drives.current] = dos.substr(3);
}

}  // namespace

void StartDrives() {
  // Reset first, because StartFromWorkingDirectory fills in one drive at most and would leave the
  // others' old directories in place.
  drives_state = Drives{};
  NoteWorkingDirectory();
  StartFromWorkingDirectory(drives_state);
}

namespace {

bool IsDirectory(const std::string& hostPath) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A mapped drive whose host directory is missing is a drive that is not ready: the program's
// critical-error handler hears of it and the call fails.
bool DriveReady(char letter) {
  if (IsProcessorDrive(letter)) return true;
  std::string root = MappedRoot(letter);
  // An unmapped drive counts as ready here, so callers test for a mapping first and return their
  // own error for it.
  if (root.empty() || IsDirectory(root)) return true;
  // The handler's return does not lead to a retry: the call fails either way.
  if (InterruptHandler handler = GetVector(0x24)) handler();
  return false;
}

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : path;
}

// The directory of a drive's host path below its root, as DOS names it ("BBS\Doors").
std::string SpelledBelowRoot(char letter, const std::string& hostPath) {
  // Both paths are resolved, so a root that is reached through a link still compares as a prefix.
  // With root "/srv/c", "/srv/c/BBS/Doors" becomes "BBS\Doors"; the root itself gives "".
  std::string root = Resolved(MappedRoot(letter));
  std::string path = Resolved(hostPath);
  if (root != "/" && path.compare(0, root.size(), root) != 0) return "";
  std::string rest = root == "/" ? path : path.substr(root.size());
  std::string directory;
  for (const std::string& part : SplitComponents(rest))
    directory += (directory.empty() ? "" : "\\") + part;
  return directory;
}

// Decides which host names DOS can see at all. "README.TXT" passes; ".profile" fails for its empty
// base and "a.tar.gz" for the second dot in its extension. Refusing "." and ".." also keeps them
// out of searches.
bool ValidDosName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (extension.find('.') != std::string::npos) return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7F || std::string("\"*+,/:;<=>?[\\]|").find(c) != std::string::npos)
      return false;
  }
  return true;
}

// A name's 11-character FCB form ("NAME    EXT"), with "*" filling its field with "?".
std::string FcbForm(const std::string& name) {
  std::string form(11, ' ');
  std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  auto fill = [&form](const std::string& part, std::size_t start, std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        for (std::size_t j = i; j < width; ++j) form[start + j] = '?';
        return;
      }
      form[start + i] = part[i];
    }
  };
  fill(Upper(base), 0, 8);
  fill(Upper(extension), 8, 3);
  return form;
}

// A "?" also matches the blank padding, so "A?.TXT" finds "A.TXT" and "*.*" finds names without an
// extension. Case does not count, as FcbForm raises both sides.
bool Matches(const std::string& pattern, const std::string& name) {
  std::string want = FcbForm(pattern), have = FcbForm(name);
  for (std::size_t i = 0; i < 11; ++i)
    if (want[i] != '?' && want[i] != have[i]) return false;
  return true;
}

uint16_t DosTimeOf(time_t when, uint16_t& date) {
  struct tm local;
  localtime_r(&when, &local);
  // The year counts from 1980 while tm_year counts from 1900, and tm_mon starts at 0. 15 March
  // 2024 packs as (44 << 9) | (3 << 5) | 15 = 22639.
  date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                               local.tm_mday);
  // Seconds are kept in units of two, so an odd second is rounded down: 13:45:31 stores 15 in the
  // low five bits.
  return static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

}  // namespace

bool IsProcessorDrive(char letter) {
  // A host directory mapped to Z: takes precedence, and the drive then behaves like the others.
  // The letter must already be upper case.
  return letter == kProcessorDrive && MappedRoot(kProcessorDrive).empty();
}

// Works on the text alone, without looking at the host's files. With C: current in "BBS\DOORS",
// "..\X.TXT" becomes "C:\BBS\X.TXT". The result is written only on success.
bool AbsoluteDosPath(const std::string& path, std::string& absolute) {
  Drives& drives = TheDrives();
  std::string rest = path;
  uint8_t drive = drives.current;
  if (rest.size() >= 2 && rest[1] == ':') {
    char letter = Upper(rest.substr(0, 1))[0];
    if (letter < 'A' || letter > 'Z') return false;
    drive = static_cast<uint8_t>(letter - 'A');
    rest = rest.substr(2);
  }
  std::vector<std::string> parts;
  // Without a leading slash the path starts from the named drive's own current directory, so
  // "D:FILE" depends on D:'s directory even while C: is current.
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/'))
    parts = SplitComponents(drives.directory[drive]);
  for (const std::string& part : SplitComponents(rest)) {
    // True for components made of dots only. The loop starts at 1, so "." pops nothing, ".." one
    // part and "..." two.
    if (part.find_first_not_of('.') == std::string::npos) {
      // "." stays, ".." one level up, each further dot one more.
      for (std::size_t up = 1; up < part.size(); ++up) {
        if (parts.empty()) return false;
        parts.pop_back();
      }
      continue;
    }
    parts.push_back(part);
  }
  absolute = std::string(1, static_cast<char>('A' + drive)) + ":";
  // Only the root keeps a trailing backslash; DosFindFirst and DosChangeDirectory rely on this
  // form.
  if (parts.empty()) absolute += "\\";
  for (const std::string& part : parts) absolute += "\\" + part;
  return true;
}

std::string HostPathOf(const std::string& absolute) {
  if (absolute.size() < 2) return "";
  std::string root = MappedRoot(absolute[0]);
  if (root.empty()) return "";
  FlushOutputBeforeHostWork();
  std::string host = root;
  for (const std::string& part : SplitComponents(absolute.substr(2))) {
    std::string matched = part;
    // When the directory so far is missing or cannot be read, the part is kept as given and the
    // walk goes on.
    if (DIR* dir = opendir(host.c_str())) {
      std::string want = Upper(part);
      while (dirent* entry = readdir(dir)) {
        if (Upper(entry->d_name) == want) {
          matched = entry->d_name;
          // An exact spelling ends the scan and wins over the others. Without one, the last entry
          // read that differs only in case is used.
          if (matched == part) break;
        }
      }
      closedir(dir);
    }
    host += (host.back() == '/' ? "" : "/") + matched;
  }
  return host;
}

// Drive roots may lie inside each other, and the deepest one holding the path wins: with C: at
// "/srv" and D: at "/srv/d", "/srv/d/x" is "D:\x", not "C:\d\x".
std::string DosPathOf(const std::string& hostPath) {
  char resolved[PATH_MAX];
  std::string path = realpath(hostPath.c_str(), resolved) ? resolved : hostPath;
  char best = 0;
  std::size_t bestLength = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string root = MappedRoot(letter);
    if (root.empty()) continue;
    char rootResolved[PATH_MAX];
    if (realpath(root.c_str(), rootResolved)) root = rootResolved;
    // The slash test keeps "/srv/c2" from counting as below "/srv/c".
    bool under = path == root || root == "/" ||
                 (path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
    // A root of "/" counts as length 0, so it loses to a deeper root and the whole path remains as
    // the rest.
    std::size_t length = root == "/" ? 0 : root.size();
    // Strictly longer, so of two drives with the same root the earlier letter is used.
    if (under && (best == 0 || length > bestLength)) {
      best = letter;
      bestLength = length;
    }
  }
  if (best == 0) return "";
  std::string rest = path.substr(bestLength);
  std::string dos = std::string(1, best) + ":\\";
  std::vector<std::string> parts = SplitComponents(rest);
  for (std::size_t i = 0; i < parts.size(); ++i) dos += (i ? "\\" : "") + parts[i];
  return dos;
}

}  // namespace host

uint8_t DosCurrentDrive() {
  return host::TheDrives().current;
}

uint16_t DosGetCurrentDirectory(uint8_t drive, std::string& directory) {
  host::Drives& drives = host::TheDrives();
  // 0 means the current drive and 1 is A:, so the index is one less. It must pass the range check
  // below before it is used on the array.
  uint8_t index = drive == 0 ? drives.current : static_cast<uint8_t>(drive - 1);
  directory.clear();
  if (index >= 26) return host::kErrorBadDrive;
  char letter = static_cast<char>('A' + index);
  if (!host::IsProcessorDrive(letter) && host::MappedRoot(letter).empty())
    return host::kErrorBadDrive;
  if (!host::DriveReady(letter)) return host::kErrorBadDrive;
  directory = drives.directory[index];
  return 0;
}

// Sets the directory of the drive the path names, but never makes that drive current.
uint16_t DosChangeDirectory(const std::string& path) {
  std::string absolute;
  if (!host::AbsoluteDosPath(path, absolute)) return host::kErrorPathNotFound;
  char letter = absolute[0];
  uint8_t index = static_cast<uint8_t>(letter - 'A');
  // The platform's own Z: has only a root, so there is nothing to store.
  if (host::IsProcessorDrive(letter)) return absolute == "Z:\\" ? 0 : host::kErrorPathNotFound;
  if (host::MappedRoot(letter).empty()) return host::kErrorBadDrive;
  if (!host::DriveReady(letter)) return host::kErrorPathNotFound;
  std::string hostPath = host::HostPathOf(absolute);
  if (!host::IsDirectory(hostPath)) return host::kErrorPathNotFound;
  host::Drives& drives = host::TheDrives();
  // Kept with the host's own spelling, so that going back to it finds the same directory
  // even beside one whose name differs only in case.
  drives.directory[index] = host::SpelledBelowRoot(letter, hostPath);
  // For another drive the directory is only remembered; the host's working directory follows the
  // current drive alone.
  if (index == drives.current) {
    if (chdir(hostPath.c_str()) != 0) return host::kErrorPathNotFound;
    host::NoteWorkingDirectory();
  }
  return 0;
}

// Returns the first match in the order the host lists the directory, which is not sorted.
uint16_t DosFindFirst(const std::string& path, uint16_t attributes, DosSearchRecord& found) {
  std::string absolute;
  if (!host::AbsoluteDosPath(path, absolute)) return host::kErrorPathNotFound;
  std::size_t slash = absolute.find_last_of('\\');
  // In "C:\*.EXE" the last backslash is at index 2 and stays, giving "C:\"; in "C:\BBS\*.EXE" it
  // is dropped, giving "C:\BBS".
  std::string directory = absolute.substr(0, slash == 2 ? 3 : slash);
  std::string pattern = absolute.substr(slash + 1);
  char letter = absolute[0];
  // Happens only for a bare root such as "C:\", since AbsoluteDosPath leaves no trailing backslash
  // elsewhere.
  if (pattern.empty()) return host::kErrorFileNotFound;
  if (host::IsProcessorDrive(letter)) {
    if (directory != "Z:\\") return host::kErrorPathNotFound;
    if (!host::Matches(pattern, host::kProcessorName)) return host::kErrorFileNotFound;
    found = DosSearchRecord{kAttrArchive, 0, 0x21, 54645, host::kProcessorName};
    return 0;
  }
  if (host::MappedRoot(letter).empty()) return host::kErrorPathNotFound;
  if (!host::DriveReady(letter)) return host::kErrorPathNotFound;
  std::string hostDirectory = host::HostPathOf(directory);
  DIR* dir = opendir(hostDirectory.c_str());
  if (dir == nullptr) return host::kErrorPathNotFound;
  // Stands unless an entry passes every test below; a directory that cannot be opened has already
  // returned a path error.
  uint16_t result = host::kErrorNoMoreFiles;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!host::ValidDosName(name) || !host::Matches(pattern, name)) continue;
    struct stat info;
    std::string hostPath = hostDirectory + (hostDirectory.back() == '/' ? "" : "/") + name;
    // An entry deleted since it was listed, or a link whose target is missing, is passed over and
    // does not end the search.
    if (stat(hostPath.c_str(), &info) != 0) continue;
    // A FIFO, a device or a socket is no file to DOS: found, it would be opened.
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
    uint8_t attribute = S_ISDIR(info.st_mode) ? kAttrDirectory : kAttrArchive;
    if (host::ReadOnlyOnHost(hostPath, info)) attribute |= kAttrReadOnly;
    // Directories are found only when the caller asks for them. Plain files are found whatever
    // attributes it passes, read-only ones included.
    if ((attribute & kAttrDirectory) && (attributes & kAttrDirectory) == 0) continue;
    found.attributes = attribute;
    found.time = host::DosTimeOf(info.st_mtime, found.date);
    found.size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint32_t>(info.st_size);
    // Upper case as DOS shows it; HostPathOf finds the host's spelling again when the program uses
    // the name.
    found.name = host::Upper(name);
    result = 0;
    break;
  }
  closedir(dir);
  return result;
}

}  // namespace platform
