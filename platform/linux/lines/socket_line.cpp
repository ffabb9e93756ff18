// socket:<fd>: the caller's connection as the BBS hands it to the door, already connected. The
// BBS may have negotiated telnet on it before, or not at all (systemd and inetd hand over the
// bare connection): this side offers its options either way, and what the client has on
// already it takes as nothing new.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/linux/lines/network_line.h"
#include "platform/linux/lines/socket_fault.h"

namespace platform::host {
namespace {

constexpr int kKeepIdleSecs = 10;
constexpr int kKeepIntervalSecs = 5;
constexpr int kKeepProbes = 3;
constexpr unsigned kUserTimeoutMs = 30000;

template <typename T>
void Get(int fd, int level, int name, T& value) {
  socklen_t size = sizeof value;
  getsockopt(fd, level, name, &value, &size);
}

template <typename T>
void PutBack(int fd, int level, int name, const T& value, const T& now) {
  if (value != now) setsockopt(fd, level, name, &value, sizeof value);
}

}  // namespace

SocketTuning ReadSocketTuning(int fd) {
  SocketTuning tuning;
  Get(fd, SOL_SOCKET, SO_KEEPALIVE, tuning.keepalive);
  socklen_t size = sizeof tuning.idle;
  tuning.tcp = getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &tuning.idle, &size) == 0;
  if (!tuning.tcp) return tuning;
  Get(fd, IPPROTO_TCP, TCP_KEEPINTVL, tuning.interval);
  Get(fd, IPPROTO_TCP, TCP_KEEPCNT, tuning.probes);
  Get(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, tuning.userTimeout);
  Get(fd, IPPROTO_TCP, TCP_NODELAY, tuning.nodelay);
  return tuning;
}

void RestoreSocketTuning(int fd, const SocketTuning& tuning, const SocketTuning& now) {
  PutBack(fd, SOL_SOCKET, SO_KEEPALIVE, tuning.keepalive, now.keepalive);
  if (!tuning.tcp) return;
  PutBack(fd, IPPROTO_TCP, TCP_KEEPIDLE, tuning.idle, now.idle);
  PutBack(fd, IPPROTO_TCP, TCP_KEEPINTVL, tuning.interval, now.interval);
  PutBack(fd, IPPROTO_TCP, TCP_KEEPCNT, tuning.probes, now.probes);
  PutBack(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, tuning.userTimeout, now.userTimeout);
  PutBack(fd, IPPROTO_TCP, TCP_NODELAY, tuning.nodelay, now.nodelay);
}

void TuneSocket(int fd) {
  int on = 1;
  // Failing options mean a socket that is not TCP (a socket pair): nothing to tune.
  if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) return;
  int idle = kKeepIdleSecs, interval = kKeepIntervalSecs, probes = kKeepProbes;
  unsigned user_timeout = kUserTimeoutMs;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout, sizeof user_timeout);
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void NetworkLine::Connect(int fd) {
  TuneSocket(fd);
  Attach(fd, fd);
  QueueRaw(encoding().Offer());  // nothing on a raw line
}

void NetworkLine::HangUp() {
  if (!connected()) return;
  // Shut down rather than only close: the BBS may hold the same connection open.
  shutdown(in_fd(), SHUT_RDWR);
  Disconnect();
}

void NetworkLine::KeepOptionsOf(int fd) {
  found_ = ReadSocketTuning(fd);
  give_back_ = true;
}

// The connection is the BBS's again, which may go on with it: only the options the door
// changed are put back (getsockopt and setsockopt only, for a signal handler).
void NetworkLine::GiveBack() {
  if (!give_back_) return;
  give_back_ = false;
  if (connected()) RestoreSocketTuning(in_fd(), found_, ReadSocketTuning(in_fd()));
}

void NetworkLine::Poll() {
  // A full line holds the door's next byte back: that byte, not the idle release, ends the CR.
  if (HoldingCr() && !wrote_since_poll_ && CanWrite()) ReleaseHeldCr();
  wrote_since_poll_ = false;
}

// A caller gone already (closed or reset) gives a line without carrier, which Attach finds.
std::unique_ptr<NetworkLine> OpenSocketLine(int fd, std::unique_ptr<LineEncoding> encoding,
                                            std::string& error) {
  const std::string fault = SocketFault(fd);
  if (!fault.empty()) {
    error = "descriptor " + std::to_string(fd) + " " + fault;
    return nullptr;
  }
  auto line = std::make_unique<NetworkLine>(std::move(encoding));
  line->KeepOptionsOf(fd);
  line->Connect(fd);
  return line;
}

}  // namespace platform::host
