// Reading a drop file from disk: its form from its name unless given, its bytes kept for
// writing back, and the call parsed from them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tools/drop_file.h"
#include "tools/drop_format.h"
#include "tools/drop_formats.h"

namespace vaskor::tools {

// A drop file is a few hundred bytes; anything far past that is not one, and is not read
// into memory whole.
inline constexpr std::size_t kDropFileMaxBytes = 64 * 1024;

struct ReadDrop {
  std::string bytes;
  DropFile call;
  const DropFormat* format;
};

namespace drop_file_reader_detail {

inline std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

[[noreturn]] inline void Unreadable(const std::string& path, int error) {
  if (error == ENOENT) throw LaunchError{path + ": no such file"};
  throw LaunchError{path + ": cannot be read: " + std::strerror(error)};
}

inline void NeedRegular(const std::string& path, const struct stat& info) {
  if (!S_ISREG(info.st_mode))
    throw LaunchError{path + ": is " + KindOf(info.st_mode) +
                      ", not a regular file; a drop file is one"};
}

// The file's bytes, at most limit + 1 of them. Only a regular file is opened for reading (a
// FIFO would wait for a writer, a device might be anything), and the open itself never
// waits: what was checked is checked again on the open file.
inline std::string ReadRegular(const std::string& path, std::size_t limit) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) Unreadable(path, errno);
  NeedRegular(path, info);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Unreadable(path, errno);
  std::string bytes(limit + 1, '\0');
  std::size_t got = 0;
  int error = ::fstat(fd, &info) == 0 ? 0 : errno;
  if (error == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    NeedRegular(path, info);
  }
  while (error == 0 && got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (error != 0) Unreadable(path, error);
  bytes.resize(got);
  return bytes;
}

}  // namespace drop_file_reader_detail

// format: the form --format named, or nullptr for the one the name says. The file is read
// first, so that a missing one is reported as missing whatever its name.
inline ReadDrop ReadDropFile(const std::string& path, const DropFormat* format) {
  const std::string bytes = drop_file_reader_detail::ReadRegular(path, kDropFileMaxBytes);
  if (bytes.size() > kDropFileMaxBytes)
    throw LaunchError{path + ": longer than " + std::to_string(kDropFileMaxBytes) +
                      " bytes, which no drop file is"};
  if (format == nullptr) format = FormatOfName(path);
  if (format == nullptr)
    throw LaunchError{path + ": not named " +
                      EachFormat([](const DropFormat& f) { return f.fileNames; }) +
                      "; say which it is with --format"};
  return {bytes, ParseDropFile(bytes, path, *format), format};
}

}  // namespace vaskor::tools
