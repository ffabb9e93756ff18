// A fixture for line tests on a real socket pair: fds[0] is the line's end, fds[1] the
// caller's (the peer's), which the test may close to hang up (and then sets it to -1).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tests {

class SocketPeerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void PeerSend(const std::string& bytes);
  // What the peer has received, waiting up to timeoutMs for the first byte.
  std::string PeerReceive(int timeoutMs = 1000);
  // The rest of what the line sends: the peer reads and the line runs until neither has more
  // (waiting up to 200 ms a read for bytes still on their way).
  std::string PeerReceiveRest();
  // The peer hangs up: its end is closed (and fds[1] is -1).
  void PeerHangUp();
  // For the next case of a loop once the peer has hung up: a pair of its own (the line of the
  // case before took its end with it).
  void PairAgainIfHungUp();
  int fds[2] = {-1, -1};
};

}  // namespace tests
