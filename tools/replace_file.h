// Replacing a host file with new bytes in one step, for the tools that write the BBS's files:
// the bytes go to a new file beside the old one, reach the disk, and the new file then takes
// the name. A BBS or door reading meanwhile finds the old file or the whole new one, never
// part of it, and a write that fails (a full disk, a missing directory) leaves the old file
// as it was.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace vaskor::tools {

namespace replace_file_detail {

inline bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(done));
  }
  return true;
}

// A new file beside target that no one else has, with the permissions a plain create with
// mode would give (the process's umask applies), or those of the file it will replace.
inline int CreateBeside(const std::string& target, std::string& name, mode_t mode) {
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0 && replacing) ::fchmod(fd, old.st_mode & 07777);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace replace_file_detail

// Answers 0, or the errno of the step that failed. A link is followed: its target is
// replaced, as writing through the link would change it. A new file gets mode (less the
// umask); a replaced one keeps its own.
inline int ReplaceFile(const std::string& path, std::span<const uint8_t> bytes,
                       mode_t mode = 0666) {
  namespace detail = replace_file_detail;
  std::string target = path;
  std::error_code failed;
  if (std::filesystem::is_symlink(path, failed)) {
    std::filesystem::path linked = std::filesystem::weakly_canonical(path, failed);
    if (!failed) target = linked.string();
  }
  std::string temporary;
  const int fd = detail::CreateBeside(target, temporary, mode);
  if (fd < 0) return errno;
  errno = 0;
  const bool written = detail::WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = written ? 0 : (errno != 0 ? errno : EIO);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace vaskor::tools
