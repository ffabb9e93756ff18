// Whether a descriptor a BBS hands over as its caller's connection is one, asked of the socket
// alone and taking nothing from it: both the door's socket: line and quendril-launch ask before
// they take it. A socket whose caller has gone already (closed or reset while the BBS started
// the door) is a call whose carrier is lost, the door's to end as such; a socket that never had
// a peer is the BBS's mistake. Internal to the platform, and for the launcher.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace platform::host {

// Whether a stream socket without a peer never had one, rather than lost it: getpeername says
// ENOTCONN for both, but a peer's close or reset shuts the receiving side, which a socket never
// connected has open. Asked with a poll, so nothing the door is to read (the bytes sent before
// the end, the reset's error) is taken.
inline bool NeverConnected(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 || errno != ENOTCONN)
    return false;
  pollfd state{fd, POLLIN | POLLRDHUP, 0};
  return ::poll(&state, 1, 0) >= 0 && (state.revents & (POLLIN | POLLRDHUP | POLLERR)) == 0;
}

// Why descriptor fd is not a caller's connection, or "" when it is one (or was, and the caller
// has gone): open, a socket, a stream, connected rather than listening or never connected.
inline std::string SocketFault(int fd) {
  if (::fcntl(fd, F_GETFD) < 0) return "is not open";
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return "is not a socket";
  int type = 0;
  socklen_t size = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
    return "is not a stream socket";
  int listening = 0;
  size = sizeof listening;
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening)
    return "is a listening socket, not a caller's connection";
  if (NeverConnected(fd)) return "has never been connected to a caller";
  return "";
}

}  // namespace platform::host
