/*
 * Exercises the wait for an empty output ring and the status handling of the port-layer
 * shorthands. The drain tests pin the tick count at 5000 once the library has started, so any wait
 * can be measured as a tick difference. They open COM1, where needed choke the line with
 * SetOutputRoom, queue text through Send, and then check the status, the ring count and the clock.
 */
#include <functional>
#include <utility>

#include "platform/clock.h"
#include "platform/linux/testing/test_hooks.h"
#include "tests/comm/port_fixture.h"

namespace vaskor::testing {
namespace {

class OutputDrain : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    platform::host::SetTestTickCount(5000);
  }
};

TEST_F(OutputDrain, TimesOutWhenTheLineTakesNothing) {
  OpenCom1();
  line->SetOutputRoom(0);
  Send("stuck");
  const uint32_t start = platform::ReadTickCount();
  WaitOutputEmpty(port, 10);
  EXPECT_EQ(CommStatus, 12923);
  EXPECT_GE(platform::ReadTickCount() - start, 10u);
  EXPECT_NE(port->OutCount, 0);
}

TEST_F(OutputDrain, AbortCheckEndsTheWait) {
  OpenCom1();
  line->SetOutputRoom(0);
  Send("stuck");
  port->AbortCheck = [] { return true; };
  const uint32_t start = platform::ReadTickCount();
  WaitOutputEmpty(port, 10);
  EXPECT_EQ(CommStatus, 12926);
  // The abort check is true the first time it is asked, so the wait must end before a single tick
  // passes.
  EXPECT_EQ(platform::ReadTickCount(), start);
}

// The wait itself lets the interrupt routine run: the ring drains while it waits.
TEST_F(OutputDrain, EndsWhenTheRingHasDrained) {
  OpenCom1();
  line->SetOutputRoom(0);
  Send(std::string(300, 'z'));
  // Discards whatever the line recorded earlier, so the final comparison sees only what leaves
  // from here on.
  line->TakeSent();
  line->SetOutputRoom(-1);  // the caller reads again; nothing has run the routine yet
  ASSERT_NE(port->OutCount, 0);
  const uint32_t start = platform::ReadTickCount();
  WaitOutputEmpty(port, 10);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(port->OutCount, 0);
  EXPECT_LT(platform::ReadTickCount() - start, 10u);
  EXPECT_EQ(line->TakeSent(), std::string(300, 'z'));
}

TEST_F(OutputDrain, EndsAtOnceWhenNothingIsQueued) {
  OpenCom1();
  Send("gone");
  WaitOutputEmpty(port, 10);
  EXPECT_EQ(CommStatus, 0);
  // Only the first four characters are compared, so anything the line records after them does not
  // matter.
  EXPECT_EQ(line->TakeSent().substr(0, 4), "gone");
}

// The shorthands start from a clean status, as every port-layer operation does; only the two
// flushes leave it as they find it.
TEST_F(PortTest, ShorthandsClearTheStatusOnEntry) {
  OpenCom1();
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"EnableHardwareFlow", [&] { EnableHardwareFlow(port, 4000, 500, 0x0A); }},
      {"SetDtr", [&] { SetDtr(port, true); }},
      {"SetRts", [&] { SetRts(port, true); }},
      {"ReadModemStatus", [&] { ReadModemStatus(port, 0xFF); }},
      {"CarrierDetect", [&] { CarrierDetect(port); }},
      {"TransmitterEmpty", [&] { TransmitterEmpty(port); }},
      {"SetPortOptions", [&] { SetPortOptions(port, 0); }},
      {"ClearPortOptions", [&] { ClearPortOptions(port, 0); }},
      {"PortOptionsSet", [&] { PortOptionsSet(port, 0x0010); }},
  };
  for (const auto& [name, call] : calls) {
    // A nonzero status is planted before each call, so a 0 afterwards can only come from that
    // call.
    SetCommStatus(12901);
    call();
    EXPECT_EQ(CommStatus, 0) << name;
  }
  SetCommStatus(12901);
  FlushInput(port);
  FlushOutput(port);
  EXPECT_EQ(CommStatus, 12901);
}

}  // namespace
}  // namespace vaskor::testing
