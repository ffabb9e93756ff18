// listen:[<host>:]<port>: the door waits for one caller, as a telnet server answering a call.
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/lines/network_line.h"
#include "platform/linux/runtime/host_events.h"

namespace platform::host {

// The watch goes before the descriptor is closed, so the reactor is not left polling a number the
// kernel may hand out again. After Accept both members are -1 and nothing is left to do here.
ListenLine::~ListenLine() {
  if (listen_watch_ >= 0) RemoveWatch(listen_watch_);
  if (listen_fd_ >= 0) close(listen_fd_);
}

bool ListenLine::Listen(const std::string& host, const std::string& port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    error = "cannot listen on " + host + ":" + port + ": " + gai_strerror(status);
    return false;
  }
  int last_error = 0;
  for (addrinfo* address = found; address && listen_fd_ < 0; address = address->ai_next) {
    // Non-blocking, so that accept4 returns with an error instead of stalling when the caller has
    // gone between the poll and the accept.
    const int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          address->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, address->ai_addr, address->ai_addrlen) == 0 && listen(fd, 1) == 0) {
      listen_fd_ = fd;
    } else {
      // Saved before close, which may overwrite errno.
      last_error = errno;
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (listen_fd_ < 0) {
    error = "cannot listen on " + host + ":" + port + ": " + std::strerror(last_error);
    return false;
  }
  // Asking the socket gives the real port even when "0" let the kernel choose one; the bytes 09 13
  // on the network become 2323.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  listen_watch_ = AddWatch(listen_fd_, POLLIN, [this](short) { Accept(); });
  return true;
}

void ListenLine::Accept() {
  const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;  // the caller gave up before we answered: keep waiting
  // One caller only: the line is not offered to anyone else.
  RemoveWatch(listen_watch_);
  listen_watch_ = -1;
  close(listen_fd_);
  listen_fd_ = -1;
  Connect(fd);
}

// The second condition ends the wait once Accept has closed the listener: if that caller is
// already gone, no other can come, and the line returns without carrier.
void ListenLine::WaitForCaller() {
  while (!connected() && listen_fd_ >= 0) RunEvents(-1);
}

}  // namespace platform::host
