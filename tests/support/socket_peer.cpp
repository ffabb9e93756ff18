/*
 * Plays the caller at one end of a Unix socket pair. A hang-up leaves fds[1] at -1, and TearDown
 * and PairAgainIfHungUp go by that mark to skip the close or make a new pair.
 */
#include "tests/support/socket_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/linux/runtime/host_events.h"

namespace tests {

void SocketPeerTest::SetUp() {
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
}

void SocketPeerTest::TearDown() {
  if (fds[1] >= 0) close(fds[1]);
}

void SocketPeerTest::PeerSend(const std::string& bytes) {
  ASSERT_EQ(send(fds[1], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
}

std::string SocketPeerTest::PeerReceive(int timeoutMs) {
  std::string got;
  pollfd ready{fds[1], POLLIN, 0};
  if (poll(&ready, 1, timeoutMs) <= 0) return got;
  char buffer[65536];
  for (;;) {
    // Only the poll above waits; this read takes what is there and stops instead of blocking.
    const ssize_t n = recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) break;
    got.append(buffer, n);
  }
  return got;
}

std::string SocketPeerTest::PeerReceiveRest() {
  std::string got;
  for (;;) {
    const std::string part = PeerReceive(200);
    got += part;
    // An empty read is not enough to stop: RunEvents may just have let the line send more.
    if (!platform::host::RunEvents(0) && part.empty()) return got;
  }
}

void SocketPeerTest::PeerHangUp() {
  close(fds[1]);
  fds[1] = -1;
}

void SocketPeerTest::PairAgainIfHungUp() {
  if (fds[1] < 0) {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  }
}

}  // namespace tests
