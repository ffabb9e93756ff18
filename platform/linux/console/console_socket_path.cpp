// The console socket's place and its private directory. The directory is opened without
// following a link (a link there, whoever made it, could lead the sysop's keys elsewhere) and
// checked through that descriptor, which the socket is then reached through.
#include "platform/linux/console/console_socket_path.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform::host::console {
namespace {

// The read, write and execute bits of group and others; set-id and sticky bits are not among them,
// so a directory of mode 01700 still passes.
constexpr mode_t kOthersBits = 077;

// The mask drops the file type bits, so st_mode 040755 reads "0755"; at most four digits remain,
// which text holds with its NUL.
std::string Octal(mode_t mode) {
  char text[8];
  snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

bool FitsSocketAddress(const std::string& path) {
  // Strictly less, because the terminating NUL needs a byte of sun_path too.
  return path.size() < sizeof(sockaddr_un{}.sun_path);
}

std::string NodeSocketName(int node) {
  return "node" + std::to_string(node);
}

std::string SocketPath(const SocketPlace& place, int node) {
  return place.directory + "/" + (place.name.empty() ? NodeSocketName(node) : place.name);
}

bool ParseSocketPlace(const std::string& value, SocketPlace& place, std::string& error) {
  // The prefix may be absent, and the value is then the path itself. sizeof counts the literal's
  // NUL, hence the - 1.
  std::string path = value.compare(0, sizeof kSocketForm - 1, kSocketForm) == 0
                         ? value.substr(sizeof kSocketForm - 1)
                         : value;
  if (path.empty() || path[0] != '/') {
    error = "\"" + path + "\" is not an absolute path";
    return false;
  }
  // Must be read before the slashes are stripped: "/run/door/" means directory "/run/door" with
  // one socket per node, "/run/door" means socket "door" in "/run".
  const bool perNode = path.back() == '/';
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  place = SocketPlace{};
  if (perNode) {
    place.directory = path;
  } else {
    const std::size_t slash = path.rfind('/');
    place.directory = slash == 0 ? "/" : path.substr(0, slash);
    place.name = path.substr(slash + 1);
  }
  // Node 9 stands for all ten: each node is one digit, so their paths are equally long. A place
  // with its own name ignores the node.
  if (!FitsSocketAddress(SocketPath(place, 9))) {
    error = "\"" + SocketPath(place, 9) + "\" is too long for a socket (at most " +
            std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) + " bytes)";
    return false;
  }
  return true;
}

int OpenPrivateDirectory(const std::string& directory, std::string& error) {
  const int fd = open(directory.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since the lstat below may overwrite errno.
    const int failure = errno;
    struct stat info {};
    // This only picks the message. With O_DIRECTORY and O_NOFOLLOW a link fails as ENOTDIR, which
    // alone would not tell it from a plain file.
    if (lstat(directory.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      error = directory + " is a link, not a directory of its own";
    } else if (failure == ENOTDIR) {
      error = directory + " is not a directory";
    } else {
      error = "the directory " + directory + " cannot be used: " + std::strerror(failure);
    }
    return -1;
  }
  // What is checked is what was opened: a rename or a link put there since changes nothing.
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    error = "the directory " + directory + " cannot be used: " + std::strerror(errno);
  } else if (!S_ISDIR(info.st_mode)) {
    error = directory + " is not a directory";
  } else if (info.st_uid != geteuid()) {
    error = "the directory " + directory + " belongs to user " + std::to_string(info.st_uid) +
            ", not to this user (" + std::to_string(geteuid()) + ")";
  } else if ((info.st_mode & kOthersBits) != 0) {
    error = "the directory " + directory + " has mode " + Octal(info.st_mode) +
            ", open to others: it must be 0700";
  } else {
    // The caller now owns the descriptor and must close it; the refusals above fall through to the
    // close below.
    return fd;
  }
  close(fd);
  return -1;
}

int MakePrivateDirectory(const std::string& directory, std::string& error) {
  // EEXIST is no failure here: whatever already has the name, even a file or a link, is judged by
  // OpenPrivateDirectory.
  if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "the directory " + directory + " cannot be made: " + std::strerror(errno);
    return -1;
  }
  return OpenPrivateDirectory(directory, error);
}

bool InDirectoryAddress(int directoryFd, const std::string& name, sockaddr_un& address) {
  const std::string path = "/proc/self/fd/" + std::to_string(directoryFd) + "/" + name;
  if (path.size() >= sizeof address.sun_path) return false;
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // The extra byte copies the NUL, for which the length check left room.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace platform::host::console
