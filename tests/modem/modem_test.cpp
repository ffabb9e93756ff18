/*
 * Takes a modem record through creation, hang-up and release on the port fixture's line, with a
 * test tick count for the time, and checks that a full heap makes creation fail with an error code
 * that also reaches the port's hook.
 */
#include "modem/modem.h"

#include <vector>

#include "platform/clock.h"
#include "platform/linux/testing/test_hooks.h"
#include "tests/comm/port_fixture.h"

namespace vaskor::testing {
namespace {

class Modem : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    platform::host::SetTestTickCount(100);
  }
  void TearDown() override {
    platform::host::SetIdleHook({});
    PortTest::TearDown();
  }
};

// DTR goes down for the hang-up delay and comes back: the line is dropped only meanwhile.
TEST_F(Modem, HangUpDropsDtrForEightTicks) {
  OpenCom1();
  ModemRecord* modem = CreateModem(port);
  ASSERT_NE(modem, nullptr);
  EXPECT_EQ(modem->Port, port);
  modem->ConnectSpeed = 38400;
  std::vector<bool> dtrWhileWaiting;
  // Samples DTR whenever the wait goes idle. At least one sample is needed, or the loop over them
  // below would prove nothing.
  platform::host::SetIdleHook([&] { dtrWhileWaiting.push_back(line->Dtr()); });
  const uint32_t start = platform::ReadTickCount();
  HangUp(modem);
  EXPECT_GE(platform::ReadTickCount() - start, uint32_t(kHangUpDelay));
  ASSERT_FALSE(dtrWhileWaiting.empty());
  for (bool dtr : dtrWhileWaiting) EXPECT_FALSE(dtr);
  EXPECT_TRUE(line->Dtr());
  EXPECT_TRUE(line->HungUp());
  EXPECT_EQ(modem->ConnectSpeed, 0);
  EXPECT_EQ(CommStatus, 0);
  ReleaseModem(modem);
  EXPECT_EQ(modem, nullptr);
  ReleaseModem(modem);  // none: nothing to do
  HangUp(modem);
}

}  // namespace
}  // namespace vaskor::testing

namespace vaskor::testing {
namespace {

TEST_F(Modem, NoMemoryForTheRecord) {
  OpenCom1();
  // The hook is a lambda without captures, so what it hears goes into a static.
  static uint16_t heard = 0;
  port->ErrorHook = [](void*, uint16_t& code) { heard = code; };
  // The heap is filled after the port is open, so the record's own allocation is what fails.
  HeapHog hog;
  EXPECT_EQ(CreateModem(port), nullptr);
  EXPECT_EQ(CommStatus, kNoMemory);
  EXPECT_EQ(heard, kNoMemory);
  hog.FreeAll();
}

}  // namespace
}  // namespace vaskor::testing
