// A caller's keys cost the host line no allocation: over a thousand keys, each read from the
// host on its own and taken by the device, nothing is allocated once the line has settled (a
// deque that took a fresh block for every read once made a flood of keys grow the heap).
// The test binary's operator new counts (allocation_count.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/linux/lines/line_encoding.h"
#include "platform/linux/lines/network_line.h"
#include "platform/linux/runtime/host_events.h"
#include "tests/platform/allocations/allocation_count.h"
#include "tests/support/socket_peer.h"

namespace platform::host {
namespace {

constexpr int kKeys = 1000;
constexpr int kSettlingKeys = 10;  // the first keys may grow what the line keeps

using LineAllocations = tests::SocketPeerTest;

TEST_F(LineAllocations, AThousandKeysAllocateNothing) {
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "telnet" : "raw");
    PairAgainIfHungUp();
    std::string error;
    auto line = OpenSocketLine(fds[0], NetworkEncoding(telnet), error);
    ASSERT_TRUE(line) << error;
    fds[0] = -1;  // the line's now
    uint64_t counted = 0;
    for (int key = 0; key < kKeys + kSettlingKeys; ++key) {
      PeerSend(std::string(1, static_cast<char>('a' + key % 26)));
      uint8_t byte = 0;
      const uint64_t before = vaskor::testing::AllocationCount();
      while (!line->ReadByte(byte)) RunEvents(100);
      if (key >= kSettlingKeys) counted += vaskor::testing::AllocationCount() - before;
      ASSERT_EQ(byte, 'a' + key % 26);
    }
    EXPECT_EQ(counted, 0u);
    line.reset();
    PeerHangUp();
  }
}

}  // namespace
}  // namespace platform::host
