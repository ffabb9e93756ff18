// The console socket's place and its private directory. The directory is checked without
// following a link: a link there, whoever made it, could lead the sysop's keys elsewhere.
#include "platform/linux/console/console_socket_path.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform::host::console {
namespace {

constexpr mode_t kOthersBits = 077;

std::string Octal(mode_t mode) {
  char text[8];
  snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

// The strict comparison keeps a byte for the terminating null: Linux's sun_path has 108 bytes, so
// the longest path accepted is 107.
bool FitsSocketAddress(const std::string& path) {
  return path.size() < sizeof(sockaddr_un{}.sun_path);
}

std::string NodeSocketName(int node) {
  return "node" + std::to_string(node);
}

std::string SocketPath(const SocketPlace& place, int node) {
  return place.directory + "/" + (place.name.empty() ? NodeSocketName(node) : place.name);
}

// Overwrites place before the length check, so place is to be used only when this returns true.
// "socket:/run/door/a" gives directory "/run/door" and name "a"; "socket:/run/door/" gives the
// same directory and an empty name, which SocketPath replaces with the node's.
bool ParseSocketPlace(const std::string& value, SocketPlace& place, std::string& error) {
  std::string path = value.compare(0, sizeof kSocketForm - 1, kSocketForm) == 0
                         ? value.substr(sizeof kSocketForm - 1)
                         : value;
  if (path.empty() || path[0] != '/') {
    error = "\"" + path + "\" is not an absolute path";
    return false;
  }
  // Read before the loop below strips the trailing slashes, which alone tell a directory for all
  // nodes from a single socket.
  const bool perNode = path.back() == '/';
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  place = SocketPlace{};
  if (perNode) {
    place.directory = path;
  } else {
    const std::size_t slash = path.rfind('/');
    // For "/sock" the slash is at 0 and the part before it is empty, so the root is named
    // outright.
    place.directory = slash == 0 ? "/" : path.substr(0, slash);
    place.name = path.substr(slash + 1);
  }
  // The node is not known here; 9 stands in for it, as every one-digit node gives a path of the
  // same length.
  if (!FitsSocketAddress(SocketPath(place, 9))) {
    error = "\"" + SocketPath(place, 9) + "\" is too long for a socket (at most " +
            std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) + " bytes)";
    return false;
  }
  return true;
}

std::string PrivateDirectoryProblem(const std::string& directory) {
  struct stat info {};
  if (lstat(directory.c_str(), &info) != 0)
    return "the directory " + directory + " cannot be used: " + std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return directory + " is a link, not a directory of its own";
  if (!S_ISDIR(info.st_mode)) return directory + " is not a directory";
  if (info.st_uid != geteuid())
    return "the directory " + directory + " belongs to user " + std::to_string(info.st_uid) +
           ", not to this user (" + std::to_string(geteuid()) + ")";
  // Mode 0750 leaves 050 under the mask and is refused; 0700 leaves 0.
  if ((info.st_mode & kOthersBits) != 0)
    return "the directory " + directory + " has mode " + Octal(info.st_mode) +
           ", open to others: it must be 0700";
  return "";
}

std::string MakePrivateDirectory(const std::string& directory) {
  struct stat info {};
  // EEXIST is let through because another process may make the directory between the two calls;
  // the check below then judges whatever stands there.
  if (lstat(directory.c_str(), &info) != 0 && errno == ENOENT &&
      mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
    return "the directory " + directory + " cannot be made: " + std::strerror(errno);
  return PrivateDirectoryProblem(directory);
}

}  // namespace platform::host::console
