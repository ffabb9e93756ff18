// The launcher's own BBS home directory for one call: a new directory that only the sysop's
// user may enter, holding the kit's records for the call (readable by that user alone),
// removed when the call is over; and the DOS name the door is given for it in PCEXPRESS.
//
// A DOS name has at most 79 characters, and the door finds no BBS file whose whole name
// (home directory and PCEDOOR.DA1) is longer. A directory whose name would not fit, or that
// drive C: (the host's root) does not reach, gets a drive letter of its own, mapped with
// VASKOR_DRIVE_<letter>, and PCEXPRESS names that drive's root.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/drop_file.h"
#include "tools/replace_file.h"
#include "tools/work_directory.h"

namespace vaskor::tools {

inline constexpr std::size_t kDosNameMax = 79;
// PCEDOOR.DA1 and EXPRESS.CF1, the longest names the door looks for there.
inline constexpr std::size_t kLongestRecordName = 11;
inline constexpr char kFirstFreeDrive = 'D';
inline constexpr char kLastFreeDrive = 'Y';  // Z: is the platform's own

struct DosHome {
  std::string pcexpress;      // the value of PCEXPRESS
  std::string driveVariable;  // "VASKOR_DRIVE_<letter>", or "" when none is needed
  std::string driveRoot;      // the host directory that drive maps to
};

// mapped: the drive letters the sysop's environment maps already (C: among them when the
// host's root is not C:).
inline DosHome DosHomeFor(const std::string& hostDir, const std::string& mapped) {
  std::string direct = "C:" + hostDir + "\\";
  for (char& c : direct)
    if (c == '/') c = '\\';
  const bool fits = direct.size() + kLongestRecordName <= kDosNameMax;
  if (fits && mapped.find('C') == std::string::npos && hostDir.find('\\') == std::string::npos)
    return {direct, "", ""};
  for (char letter = kFirstFreeDrive; letter <= kLastFreeDrive; ++letter)
    if (mapped.find(letter) == std::string::npos)
      return {std::string(1, letter) + ":\\", "VASKOR_DRIVE_" + std::string(1, letter), hostDir};
  throw LaunchError{"every drive letter from D: to Y: is mapped already, and the directory " +
                    hostDir + " has too long a DOS name (" + std::to_string(direct.size()) +
                    " characters) to give the door without one"};
}

// The caller's records are the door's user's alone.
inline constexpr mode_t kRecordMode = 0600;

// Who holds the call directory's lock: the door too for a call, so that its directory stays
// while it runs should the launcher be killed; the launcher alone for a check, whose door is
// given no descriptor it did not ask for (one the drop file names may not be open here).
enum class LockHolders : uint8_t { LauncherAndDoor, LauncherAlone };

class PrivateBoard {
 public:
  // A new directory in parent (one NeedSafeWorkDirectory has passed), named after the
  // server's node and the launcher, and locked for as long as its holders live.
  PrivateBoard(const std::string& parent, int node, LockHolders holders) {
    std::string pattern = parent + "/" + CallDirectoryPattern(node, ::getpid());
    if (::mkdtemp(pattern.data()) == nullptr)
      throw LaunchError{"cannot make a directory in " + parent + ": " + std::strerror(errno)};
    dir_ = pattern;
    const int closeOnExec = holders == LockHolders::LauncherAndDoor ? 0 : O_CLOEXEC;
    lock_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | closeOnExec);
    if (lock_ < 0 || !LockCallDirectory(lock_)) {
      const int error = errno;
      Remove();
      throw LaunchError{"cannot lock the directory " + pattern + ": " + std::strerror(error)};
    }
  }
  ~PrivateBoard() { Remove(); }
  PrivateBoard(const PrivateBoard&) = delete;
  PrivateBoard& operator=(const PrivateBoard&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void Write(const std::string& name, std::span<const uint8_t> bytes) const {
    if (const int error = ReplaceFile(Path(name), bytes, kRecordMode); error != 0)
      throw LaunchError{"cannot write " + Path(name) + ": " + std::strerror(error)};
  }

  // The file's bytes, or nothing when it cannot be read; at most limit of them.
  std::optional<std::vector<uint8_t>> Read(const std::string& name, std::size_t limit) const {
    std::ifstream in(Path(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }

 private:
  void Remove() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    if (lock_ >= 0) ::close(lock_);
  }

  std::string dir_;
  int lock_ = -1;
};

}  // namespace vaskor::tools
