#include "platform/clock.h"
#include "platform/linux/test_hooks.h"
#include "tests/comm/port_fixture.h"

namespace vaskor::testing {
namespace {

class OutputDrain : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    platform::host::SetTestTickCount(5000);
  }
  void TearDown() override {
    PortTest::TearDown();
    platform::host::UseHostClock();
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
  EXPECT_EQ(platform::ReadTickCount(), start);
}

// The wait itself lets the interrupt routine run: the ring drains while it waits.
TEST_F(OutputDrain, EndsWhenTheRingHasDrained) {
  OpenCom1();
  line->SetOutputRoom(0);
  Send(std::string(300, 'z'));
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
  EXPECT_EQ(line->TakeSent().substr(0, 4), "gone");
}

}  // namespace
}  // namespace vaskor::testing
