// The console client's keys reach the keyboard at a PC keyboard's typematic rate however fast
// the client sends them: one key a step of the test clock, a key's whole sequence as one key,
// the rest waiting behind it, and every key in its order.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/keyboard.h"
#include "platform/linux/console/console_protocol.h"
#include "platform/linux/console/console_service.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/testing/test_hooks.h"
#include "tests/support/scratch_dir.h"

namespace platform::host {
namespace {

constexpr int64_t kTypematicMicros = 1'000'000 / 30;

class ConsoleKeyRate : public testing::Test {
 protected:
  void SetUp() override {
    SetTestClock(2026, 12, 23, 12, 0, 0);
    SetIdleAdvancesTestClock(false);
    const std::string path = scratch_.Host("console");
    StartConsoleService("socket:" + path);
    client_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(connect(client_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    Send(console::FrameType::kHello, console::HelloPayload(console::Request::kAttach, 25, 80));
  }
  // The next test starts from power-on (the test programs' main sees to it).
  void TearDown() override {
    close(client_);
    EndConsoleService();
  }
  void Send(console::FrameType type, const std::string& payload) {
    std::string frame;
    console::AppendFrame(frame, type, payload);
    ASSERT_EQ(send(client_, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
  }
  // The door's passes through its events with no time passing.
  static void Run() {
    for (int i = 0; i < 8; ++i) RunEvents(0);
  }
  // The key words in the keyboard buffer, taken out.
  static std::vector<uint16_t> Typed() {
    std::vector<uint16_t> words;
    while (KeyWaiting()) words.push_back(ReadKeyWord());
    return words;
  }
  vaskor::testing::ScratchDir scratch_;
  int client_ = -1;
};

TEST_F(ConsoleKeyRate, OneKeyAtATimeAtTheTypematicRate) {
  Run();  // attached
  // Twenty letters (more than the keyboard buffer holds), a down arrow's sequence and F1's,
  // sent at once.
  const std::string letters = "abcdefghijklmnopqrst";
  Send(console::FrameType::kKeys, letters + "\x1b[B" + "\x1bOP");
  std::vector<uint16_t> expected;
  for (char c : letters) expected.push_back(static_cast<uint16_t>(c));
  expected.push_back(0x5000);  // down
  expected.push_back(0x3B00);  // F1
  std::vector<uint16_t> got;
  Run();
  got = Typed();
  ASSERT_EQ(got.size(), 1u) << "the first key at once, no other before its time";
  for (std::size_t step = 1; step < expected.size(); ++step) {
    AdvanceTestHostMicros(kTypematicMicros - 1000);
    Run();
    EXPECT_FALSE(KeyWaiting()) << "a key before its time, at step " << step;
    AdvanceTestHostMicros(1000);
    Run();
    const std::vector<uint16_t> now = Typed();
    ASSERT_EQ(now.size(), 1u) << "step " << step;
    got.push_back(now[0]);
  }
  for (uint16_t& word : got)
    if ((word & 0xFF) != 0) word &= 0xFF;  // the letters' scan codes are not the point here
  EXPECT_EQ(got, expected);
}

TEST_F(ConsoleKeyRate, AKeyAfterAPauseGoesAtOnce) {
  Run();
  Send(console::FrameType::kKeys, "x");
  Run();
  EXPECT_EQ(Typed().size(), 1u);
  AdvanceTestHostMicros(10 * kTypematicMicros);
  Send(console::FrameType::kKeys, "y");
  Run();
  EXPECT_EQ(Typed().size(), 1u) << "no wait for a key typed after the interval";
}

}  // namespace
}  // namespace platform::host
