// Keys from a terminal descriptor through the reactor into the BIOS buffer: nothing is lost
// while the buffer is full, and a sequence split across reads is still one key.
#include "platform/linux/terminal/terminal_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/keyboard.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/memory.h"

namespace {

class TerminalInput : public testing::Test {
 protected:
  void SetUp() override {
    platform::host::SetTestClock(2026, 12, 23, 12, 0, 0);
    ASSERT_EQ(pipe(fds_), 0);
    platform::host::StartTerminalInput(fds_[0]);
  }
  void TearDown() override {
    platform::host::StopTerminalInput();
    close(fds_[0]);
    close(fds_[1]);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    for (int i = 0; i < 8; ++i) platform::host::RunEvents(0);
  }
  int fds_[2] = {-1, -1};
};

TEST_F(TerminalInput, KeysTypedWhileTheBufferIsFullWaitInTheTerminal) {
  Type("abcdefghijklmnopqrst");  // 20 keys, the buffer holds 15
  std::string got;
  while (platform::KeyWaiting()) got += static_cast<char>(platform::ReadKeyWord() & 0xFF);
  EXPECT_EQ(got, "abcdefghijklmnopqrst");
}

TEST_F(TerminalInput, ASequenceSplitAcrossReadsIsOneKey) {
  Type("\x1b[");
  EXPECT_FALSE(platform::KeyWaiting());
  Type("1;2");
  Type("B");
  ASSERT_TRUE(platform::KeyWaiting());
  EXPECT_EQ(platform::ReadKeyWord(), 0x5000);
  EXPECT_EQ(platform::PeekByte(platform::kBiosDataSegment, platform::kBiosShiftFlags) & 3,
            platform::host::kShiftLeft);
}

}  // namespace
