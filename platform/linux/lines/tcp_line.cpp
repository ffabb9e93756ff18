// tcp:<host>:<port>: the door calls out to a waiting terminal or server.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/lines/network_line.h"

namespace platform::host {

// Resolves the name, then tries its addresses in turn with a blocking connect; the line is made
// only once one has answered, so a failure leaves no descriptor open.
std::unique_ptr<NetworkLine> OpenTcpLine(const std::string& host, const std::string& port,
                                         std::unique_ptr<LineEncoding> encoding,
                                         std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    error = "cannot find " + host + ":" + port + ": " + gai_strerror(status);
    return nullptr;
  }
  int fd = -1;
  int last_error = 0;
  for (addrinfo* address = found; address; address = address->ai_next) {
    fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, address->ai_addr, address->ai_addrlen) == 0) break;
    // Taken before close can change errno; a later failed connect replaces it, so the message
    // gives the latest one.
    last_error = errno;
    close(fd);
    // Without this, a failure on the last address would leave a closed number that passes the
    // check below as a connection.
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd < 0) {
    error = "cannot connect to " + host + ":" + port + ": " + std::strerror(last_error);
    return nullptr;
  }
  auto line = std::make_unique<NetworkLine>(std::move(encoding));
  line->Connect(fd);
  return line;
}

}  // namespace platform::host
