// Where a door's console is served: VASKOR_CONSOLE=socket:<path> names the socket itself, or,
// ending in '/', a directory for all nodes with one socket per node in it ("node1"). The
// socket's directory is private to the door's user (mode 0700): one that is not is refused,
// not used, by the door and by the client alike. Internal to the Linux platform and the
// console client.
#pragma once

#include <sys/un.h>

#include <string>

namespace platform::host::console {

inline constexpr char kSocketForm[] = "socket:";

struct SocketPlace {
  std::string directory;  // the socket's directory, without a trailing '/'
  std::string name;       // the socket's name in it; "" for one per node
};

// The place VASKOR_CONSOLE's value names (the "socket:" form), or false with why not in
// error: a path that is not absolute, or too long for a socket's name.
bool ParseSocketPlace(const std::string& value, SocketPlace& place, std::string& error);
// The socket of node (0-9) in a directory for all nodes.
std::string NodeSocketName(int node);
std::string SocketPath(const SocketPlace& place, int node);
// The longest path a Unix-domain socket can be bound or connected at.
bool FitsSocketAddress(const std::string& path);

// The directory opened as a place (O_PATH, close-on-exec: no read permission needed) when it is
// this user's own (the effective user id) and open to nobody else: a directory, not a link to one,
// owned by the user, with no permission bits for group or others, all checked through the open
// descriptor. Otherwise -1, with why not as a sentence in error.
int OpenPrivateDirectory(const std::string& directory, std::string& error);
// Makes the directory (mode 0700, its parent must exist) when there is nothing of that name,
// and opens it as OpenPrivateDirectory does.
int MakePrivateDirectory(const std::string& directory, std::string& error);
// The address of the socket name inside the directory open as directoryFd, reached through
// the descriptor (/proc/self/fd/<fd>/<name>): binding or connecting there uses the directory
// that was opened and checked, wherever it has been moved since and whatever now has its
// path. False when that address is too long for a socket.
bool InDirectoryAddress(int directoryFd, const std::string& name, sockaddr_un& address);

}  // namespace platform::host::console
