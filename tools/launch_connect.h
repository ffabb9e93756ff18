// The caller's connection for a server that cannot share its socket and offers the caller on
// a local TCP port instead (--connect HOST:PORT): the launcher connects there itself and
// hands the connection to the door as its line, as if the server had left it open.
#pragma once

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "tools/drop_file.h"

namespace vaskor::tools {

// A server's local port answers at once; a host that never does is not waited on for long.
inline constexpr int kConnectTimeoutMs = 10'000;

struct HostPort {
  std::string host;
  std::string port;
};

// "HOST:PORT", "[IPv6]:PORT"; the port a number from 1 to 65535.
inline HostPort ParseHostPort(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  HostPort address;
  if (colon != std::string::npos) {
    address.host = text.substr(0, colon);
    address.port = text.substr(colon + 1);
  }
  if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']')
    address.host = address.host.substr(1, address.host.size() - 2);
  int port = 0;
  const char* end = address.port.data() + address.port.size();
  const auto [stop, error] = std::from_chars(address.port.data(), end, port);
  if (address.host.empty() || address.port.empty() || error != std::errc() || stop != end ||
      port < 1 || port > 65535)
    throw LaunchError{"--connect: \"" + text + "\" is not HOST:PORT with a port from 1 to 65535"};
  return address;
}

namespace launch_connect_detail {

// 0, or the errno of a connect that failed or took too long.
inline int ConnectWithin(int fd, const addrinfo& to, int timeoutMs) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int error = 0;
  if (::connect(fd, to.ai_addr, to.ai_addrlen) != 0) error = errno;
  if (error == EINTR) error = EINPROGRESS;  // the connection goes on all the same
  if (error == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    int ready;
    do ready = ::poll(&wait, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    socklen_t size = sizeof error;
    if (ready == 0)
      error = ETIMEDOUT;
    else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
      error = errno;
  }
  ::fcntl(fd, F_SETFL, flags);  // the door gets the socket blocking, as a server hands it over
  return error;
}

}  // namespace launch_connect_detail

// A connected stream socket that the door inherits (not closed on exec).
inline int ConnectTo(const std::string& text) {
  const HostPort address = ParseHostPort(text);
  const std::string named = address.host + " port " + address.port + " (--connect)";
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
      error != 0)
    throw LaunchError{"cannot connect to " + named + ": " + ::gai_strerror(error)};
  int error = 0;
  for (const addrinfo* to = found; to != nullptr; to = to->ai_next) {
    const int fd = ::socket(to->ai_family, to->ai_socktype, to->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    error = launch_connect_detail::ConnectWithin(fd, *to, kConnectTimeoutMs);
    if (error == 0) {
      ::freeaddrinfo(found);
      return fd;
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  throw LaunchError{"cannot connect to " + named + ": " + std::strerror(error)};
}

}  // namespace vaskor::tools
