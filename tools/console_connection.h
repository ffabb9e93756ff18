// The client's side of a door's console socket: reached without following a link, only in a
// directory of the user's own, only when the door at the other end runs as the same user;
// the hello, and the frames that come back.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/linux/console/console_protocol.h"
#include "platform/linux/console/console_socket_path.h"

namespace vaskor::tools {

namespace console = platform::host::console;

inline int64_t MonotonicMillis() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

// The socket name in dirFd, a directory already checked as private: a socket of the user's
// own, not a link, connected to through the directory as it was checked (the client's own
// working directory is of no use to it). The connection, non-blocking, or -1 with why in error.
inline int ConnectInDirectory(int dirFd, const std::string& path, const std::string& name,
                              std::string& error) {
  struct stat info {};
  if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  if (!S_ISSOCK(info.st_mode)) {
    error = path + (S_ISLNK(info.st_mode) ? " is a link" : " is not a socket");
    return -1;
  }
  if (info.st_uid != geteuid()) {
    error = path + " belongs to user " + std::to_string(info.st_uid) + ", not to you";
    return -1;
  }
  if (fchdir(dirFd) != 0) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name.size() >= sizeof address.sun_path) {
    error = path + ": the name is too long";
    return -1;
  }
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = errno == ECONNREFUSED ? "no door serves " + path + " (it is left from one that ended)"
                                  : path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  // The other end must be the user's own door, not something that took its place.
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
    error = path + " is served by user " + std::to_string(peer.uid) + ", not by you";
    close(fd);
    return -1;
  }
  return fd;
}

// The directory, open, when it is the user's own and private; -1 with why in error.
using console::OpenPrivateDirectory;

inline int ConnectConsole(const std::string& path, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int dirFd = OpenPrivateDirectory(directory, error);
  if (dirFd < 0) return -1;
  const int fd = ConnectInDirectory(dirFd, path, name, error);
  close(dirFd);
  return fd;
}

// A connection's bytes both ways, framed.
class ConsoleConnection {
 public:
  explicit ConsoleConnection(int fd) : fd_(fd) {}
  ~ConsoleConnection() {
    if (fd_ >= 0) close(fd_);
  }
  ConsoleConnection(const ConsoleConnection&) = delete;
  ConsoleConnection& operator=(const ConsoleConnection&) = delete;

  int Fd() const { return fd_; }
  void Send(console::FrameType type, std::string_view payload) {
    console::AppendFrame(out_, type, payload);
  }
  bool Pending() const { return !out_.empty(); }
  // What the socket takes now; false when the door has gone.
  bool Flush() {
    while (!out_.empty()) {
      const ssize_t sent = send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
      if (sent > 0) {
        out_.erase(0, static_cast<std::size_t>(sent));
      } else if (sent < 0 && errno == EINTR) {
        continue;
      } else {
        return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      }
    }
    return true;
  }
  // Reads what is there; false at the end of the connection.
  bool Receive() {
    char bytes[65536];
    const ssize_t got = recv(fd_, bytes, sizeof bytes, 0);
    if (got > 0) {
      in_.append(bytes, static_cast<std::size_t>(got));
      return true;
    }
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
  }
  // The next whole frame, copied out; false when none is complete. A frame longer than a
  // door sends ends the connection (broken set).
  bool Next(console::FrameType& type, std::string& payload, bool& broken) {
    console::Frame frame{};
    const long size = console::PeekFrame(reinterpret_cast<const uint8_t*>(in_.data()), in_.size(),
                                         console::kDoorPayloadMax, frame);
    broken = size < 0;
    if (size <= 0) return false;
    type = frame.type;
    payload.assign(frame.payload);
    in_.erase(0, static_cast<std::size_t>(size));
    return true;
  }
  // Waits up to timeoutMs for the next frame: false when none came (error says why).
  bool Await(console::FrameType& type, std::string& payload, int timeoutMs, std::string& error) {
    const int64_t deadline = MonotonicMillis() + timeoutMs;
    bool broken = false, closed = false;
    while (!Next(type, payload, broken)) {
      if (broken) {
        error = "the door sent what no door sends";
        return false;
      }
      if (closed) {
        error = "the door closed the connection";
        return false;
      }
      const int64_t left = deadline - MonotonicMillis();
      pollfd ready{fd_, static_cast<short>(POLLIN | (Pending() ? POLLOUT : 0)), 0};
      if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) == 0) {
        error = "the door did not answer";
        return false;
      }
      if ((ready.revents & POLLOUT) && !Flush()) {
        error = "the door closed the connection";
        return false;
      }
      if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) && !Receive()) closed = true;
    }
    return true;
  }

 private:
  int fd_;
  std::string in_, out_;
};

}  // namespace vaskor::tools
