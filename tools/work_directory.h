// The directory the launcher makes each call's own directory in ($TMPDIR, /tmp or
// --work-dir): one where no other user can move the call's directory away and put one of
// theirs in its place between the launcher's making it and the door's reading it, and where
// the directories of launchers that were killed are removed by the next one.
//
// A call's directory is named quendril-node<node>-<launcher's pid>-XXXXXX, and its launcher
// (and the door, which inherits the descriptor) holds a lock on it while the call runs. One
// whose launcher has gone and whose lock is free is left over from a killed launcher; a door
// still running after its launcher was killed keeps the lock, and its directory.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/drop_file.h"

namespace vaskor::tools {

inline constexpr std::string_view kCallDirectoryPrefix = "quendril-node";

// The name of a call's directory before mkdtemp fills in its last six characters.
inline std::string CallDirectoryPattern(int node, pid_t launcher) {
  return std::string(kCallDirectoryPrefix) + std::to_string(node) + "-" + std::to_string(launcher) +
         "-XXXXXX";
}

// The launcher's pid in a call directory's name, or 0 for a name of another kind.
inline pid_t LauncherOfName(std::string_view name) {
  if (!name.starts_with(kCallDirectoryPrefix)) return 0;
  name.remove_prefix(kCallDirectoryPrefix.size());
  const std::size_t afterNode = name.find('-');
  if (afterNode == 0 || afterNode == std::string_view::npos) return 0;
  name.remove_prefix(afterNode + 1);
  pid_t pid = 0;
  const auto [stop, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  const std::size_t rest = name.data() + name.size() - stop;
  if (error != std::errc() || pid <= 0 || rest != 7 || *stop != '-') return 0;
  return pid;
}

// Why others could swap the call's directory in dir, or "" when they cannot: dir belongs to
// another user (root aside), or others may write to it and it has no sticky bit.
inline std::string SwapRisk(const std::string& dir) {
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";  // mkdtemp says
  if (info.st_uid != ::geteuid() && info.st_uid != 0)
    return "it belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
    return "others may write to it and it has no sticky bit";
  return "";
}

// named: where the directory came from, for the message ("TMPDIR", "--work-dir").
inline void NeedSafeWorkDirectory(const std::string& dir, const std::string& named) {
  const std::string risk = SwapRisk(dir);
  if (!risk.empty())
    throw LaunchError{"the directory for the call's records, " + dir + " (" + named + "), is " +
                      "not safe: " + risk + ", so another user could swap the call's " +
                      "directory; give one only this user may write to (or a sticky one such " +
                      "as /tmp) with --work-dir or TMPDIR"};
}

// Takes the lock of the call directory open on fd, or answers false when another holds it.
inline bool LockCallDirectory(int fd) {
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Removes from dir this user's call directories whose launcher has gone and whose lock no
// door holds.
inline void RemoveLeftOvers(const std::string& dir) {
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(dir, failed)) {
    const pid_t launcher = LauncherOfName(entry.path().filename().native());
    if (launcher == 0 || launcher == ::getpid()) continue;
    if (::kill(launcher, 0) == 0 || errno == EPERM) continue;  // it still runs
    const std::string path = entry.path().string();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (LockCallDirectory(fd)) std::filesystem::remove_all(path, failed);
    ::close(fd);
  }
}

}  // namespace vaskor::tools
