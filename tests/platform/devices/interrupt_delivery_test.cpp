// The CPU side: the port bus, the vector table, software interrupts, and hardware interrupts
// reaching a handler only when the flag allows it.
#include <gtest/gtest.h>

#include <string>

#include "platform/cpu.h"
#include "platform/linux/machine/interrupt_services.h"
#include "platform/linux/machine/port_bus.h"
#include "platform/linux/machine/tick_count.h"
#include "platform/linux/testing/host_reset.h"
#include "platform/linux/testing/test_line.h"
#include "platform/memory.h"

namespace platform {
namespace {

using host::test::TestLine;
using host::test::WireTestLine;

constexpr uint16_t kCom1 = 0x3F8;
constexpr uint16_t kIer = 1, kIir = 2, kMcr = 4, kLsr = 5;

struct HandlerLog {
  int calls = 0;
  int depth = 0;
  int maxDepth = 0;
  bool flagSeenSet = false;
  std::string bytes;
  TestLine* line = nullptr;
  bool typeMoreInside = false;
};
HandlerLog handler_log;

// A minimal receive handler, as a serial driver's would be.
void Com1Handler() {
  HandlerLog& log = handler_log;
  ++log.calls;
  ++log.depth;
  if (log.depth > log.maxDepth) log.maxDepth = log.depth;
  if (InterruptsEnabled()) log.flagSeenSet = true;
  if (log.typeMoreInside) {
    log.typeMoreInside = false;
    log.line->SendToDevice("z");
    EnableInterrupts();  // a handler that enables interrupts is still not re-entered
  }
  while ((InPort(kCom1 + kIir) & 1) == 0)
    while (InPort(kCom1 + kLsr) & 1) log.bytes += static_cast<char>(InPort(kCom1));
  OutPort(0x20, 0x20);
  --log.depth;
}

class DeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_log = HandlerLog{};
    line = &WireTestLine(1);
    handler_log.line = line;
    SetVector(0x0C, &Com1Handler);
    OutPort(kCom1 + kIer, 0x01);
    OutPort(kCom1 + kMcr, 0x0B);
    OutPort(0x21, InPort(0x21) & ~0x10);
  }
  TestLine* line = nullptr;
};

TEST_F(DeliveryTest, AReceivedByteReachesTheHandlerWithInterruptsOff) {
  line->SendToDevice("ab");
  host::DeliverPendingInterrupts();
  EXPECT_EQ(handler_log.bytes, "ab");
  EXPECT_FALSE(handler_log.flagSeenSet);
  EXPECT_TRUE(InterruptsEnabled());  // the return restores the flag
}

TEST_F(DeliveryTest, NothingIsDeliveredInsideADisabledSection) {
  DisableInterrupts();
  line->SendToDevice("x");
  InPort(kCom1 + kLsr);
  host::DeliverPendingInterrupts();
  Registers regs;
  CallInterrupt(0x60, regs);
  EXPECT_EQ(handler_log.calls, 0);
  EnableInterrupts();
  EXPECT_EQ(handler_log.calls, 1);
  EXPECT_EQ(handler_log.bytes, "x");
}

TEST_F(DeliveryTest, AHandlerIsNeverReentered) {
  handler_log.typeMoreInside = true;
  line->SendToDevice("a");
  host::DeliverPendingInterrupts();
  EXPECT_EQ(handler_log.maxDepth, 1);
  EXPECT_EQ(handler_log.bytes, "az");
}

TEST_F(DeliveryTest, MaskedOrOut2OffMeansNoInterrupt) {
  OutPort(0x21, InPort(0x21) | 0x10);
  line->SendToDevice("a");
  EXPECT_EQ(handler_log.calls, 0);
  OutPort(0x21, InPort(0x21) & ~0x10);
  EXPECT_EQ(handler_log.calls, 1);  // the latched request is taken once unmasked
  OutPort(kCom1 + kMcr, 0x03);
  line->SendToDevice("b");
  host::DeliverPendingInterrupts();
  EXPECT_EQ(handler_log.calls, 1);
  EXPECT_EQ(InPort(kCom1 + kLsr) & 1, 1);
}

TEST(PortBus, AnUnwiredAddressFloats) {
  EXPECT_EQ(InPort(0x2F8), 0xFF);
  EXPECT_EQ(InPort(0x2FD), 0xFF);
  OutPort(0x2F8, 0x41);  // nothing there to take it
}

TEST(PortBus, AComPortCanSitAtAnotherBaseAndIrq) {
  host::test::TestLineOptions options;
  options.base = 0x2F8;
  options.irq = 5;
  WireTestLine(1, options);
  EXPECT_EQ(InPort(0x3FD), 0xFF);
  EXPECT_EQ(InPort(0x2FD), 0x60);
  static int calls;
  calls = 0;  // a repeated run starts from none
  SetVector(0x0D, [] {
    ++calls;
    InPort(0x2FA);  // takes the transmitter-empty interrupt
    OutPort(0x20, 0x20);
  });
  OutPort(0x2F9, 0x02);
  OutPort(0x2FC, 0x08);
  EXPECT_EQ(calls, 0);  // IRQ 5 is masked as the BIOS left it
  OutPort(0x21, InPort(0x21) & ~0x20);
  EXPECT_EQ(calls, 1);
}

TEST(Vectors, TheBiosHandlesTheHardwareVectorsAndNothingElse) {
  for (int vector : {0x08, 0x0B, 0x0C, 0x0F, 0x70, 0x77}) EXPECT_NE(GetVector(vector), nullptr);
  EXPECT_EQ(GetVector(0x60), nullptr);
  SetVector(0x60, [] {});
  EXPECT_NE(GetVector(0x60), nullptr);
}

TEST(Vectors, AnUnhookedIrqIsAcknowledgedSoOthersStillCome) {
  host::test::TestLine& line = WireTestLine(2);
  OutPort(0x2F9, 0x01);
  OutPort(0x2FC, 0x08);
  OutPort(0x21, 0x00);
  line.SendToDevice("q");
  host::DeliverPendingInterrupts();
  OutPort(0x20, 0x0B);
  EXPECT_EQ(InPort(0x20), 0x00);  // nothing left in service
}

bool first_service(Registers& regs) {
  regs.bx += 1;
  return false;
}
bool second_service(Registers& regs) {
  regs.bx += 10;
  regs.ax = 0x1234;
  return true;
}
bool third_service(Registers& regs) {
  regs.bx += 100;
  return true;
}

TEST(SoftwareInterrupts, ServicesAreAskedInOrderUntilOneAnswers) {
  host::RegisterInterruptService(0x61, &first_service);
  host::RegisterInterruptService(0x61, &second_service);
  host::RegisterInterruptService(0x61, &third_service);
  Registers regs;
  CallInterrupt(0x61, regs);
  EXPECT_EQ(regs.bx, 11);
  EXPECT_EQ(regs.ax, 0x1234);
  Registers untouched;
  untouched.ax = 0x4242;
  CallInterrupt(0x62, untouched);
  EXPECT_EQ(untouched.ax, 0x4242);
}

// A device that answers its base tag plus the offset and keeps what it was given.
class TagDevice : public host::PortDevice {
 public:
  explicit TagDevice(uint8_t tag) : tag_(tag) {}
  ~TagDevice() { host::UnmapPorts(this); }
  uint8_t ReadPort(uint16_t offset) override { return tag_ + offset; }
  void WritePort(uint16_t offset, uint8_t value) override {
    written += std::to_string(offset) + "=" + std::to_string(value) + " ";
  }
  std::string written;

 private:
  uint8_t tag_;
};

TEST(PortBus, AnEarlierClaimAnswersUntilItIsGivenBack) {
  TagDevice first(0x10), second(0x40);
  host::MapPorts(0x300, 4, &first);
  host::MapPorts(0x302, 4, &second);
  host::MapPorts(0x308, 1, &first);
  EXPECT_EQ(InPort(0x302), 0x12);
  EXPECT_EQ(InPort(0x304), 0x42);
  host::ResetCpu();  // devices keep their ports
  EXPECT_EQ(InPort(0x303), 0x13);
  host::UnmapPorts(&first);
  EXPECT_EQ(InPort(0x300), 0xFF);
  EXPECT_EQ(InPort(0x302), 0x40);
  EXPECT_EQ(InPort(0x308), 0xFF);  // every range of the device goes
}

TEST(PortBus, ARangeRunsOnAcrossPagesAndEndsAtTheTopPort) {
  TagDevice low(0x10), top(0x40);
  host::MapPorts(0x1FE, 4, &low);
  host::MapPorts(0xFFFE, 4, &top);
  EXPECT_EQ(InPort(0x1FF), 0x11);
  EXPECT_EQ(InPort(0x201), 0x13);
  EXPECT_EQ(InPort(0x202), 0xFF);
  OutPort(0x200, 7);
  EXPECT_EQ(low.written, "2=7 ");
  EXPECT_EQ(InPort(0xFFFF), 0x41);
  EXPECT_EQ(InPort(0x0000), 0xFF);  // no wrap to the bottom of the space
  EXPECT_EQ(InPort(0x0001), 0xFF);
}

int device_polls = 0;

// The devices' look comes at the first instruction boundary of each new tick the clock
// publishes, interrupts enabled or not; the same count published again brings none; and a poll
// set in the middle of a tick gets its look at once.
TEST(DevicePoll, OneLookPerTickOfTheBiosCount) {
  device_polls = 0;
  host::PublishTicks(100);
  host::SetDevicePoll([] { ++device_polls; });
  InPort(0x2F8);
  OutPort(0x2F8, 0);
  EXPECT_EQ(device_polls, 1);
  host::PublishTicks(100);
  InPort(0x2F8);
  EXPECT_EQ(device_polls, 1);
  host::PublishTicks(101);
  DisableInterrupts();
  InPort(0x2F8);
  EXPECT_EQ(device_polls, 2);
  EnableInterrupts();
  EXPECT_EQ(device_polls, 2);
  EXPECT_EQ(PeekLong(kBiosDataSegment, kBiosTickCount), 101u);
  host::SetDevicePoll([] { device_polls += 10; });
  InPort(0x2F8);
  EXPECT_EQ(device_polls, 12);
}

}  // namespace
}  // namespace platform
