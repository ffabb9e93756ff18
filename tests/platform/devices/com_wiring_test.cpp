// Wiring a COM port: the environment's description, the port as the BBS leaves it, and the
// hang-up by a long DTR drop.
#include "platform/linux/boot/com_wiring.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/linux/machine/com_ports.h"
#include "platform/linux/machine/interrupt_services.h"
#include "platform/linux/machine/tick_count.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/linux/testing/test_line.h"
#include "platform/memory.h"

namespace platform::host {
namespace {

TEST(ComWiring, ReadsTheLineAndItsOptions) {
  std::string error;
  auto wiring = ParseComWiring("listen:2323,base=2F8,irq=5,uart=16450,raw", error);
  ASSERT_TRUE(wiring) << error;
  EXPECT_EQ(wiring->line, "listen:2323");
  EXPECT_EQ(wiring->base, 0x2F8);
  EXPECT_EQ(wiring->irq, 5);
  EXPECT_EQ(wiring->uart, UartClass::k16450);
  EXPECT_TRUE(wiring->raw);
  wiring = ParseComWiring("socket:7", error);
  ASSERT_TRUE(wiring);
  EXPECT_EQ(wiring->base, 0);
  EXPECT_EQ(wiring->uart, UartClass::k16550A);
  EXPECT_FALSE(wiring->raw);
}

TEST(ComWiring, RefusesWhatItCannotRead) {
  for (const char* bad : {"", ",raw", "pty,base=XYZ", "pty,irq=16", "pty,uart=8251", "pty,fast"}) {
    std::string error;
    EXPECT_FALSE(ParseComWiring(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(ComWiring, StandardResources) {
  const ComResources expected[] = {{0x3F8, 4},  {0x2F8, 3},  {0x3E8, 4},  {0x2E8, 3},
                                   {0x4220, 3}, {0x4228, 3}, {0x5220, 3}, {0x5228, 3}};
  for (int com = 1; com <= 8; ++com) {
    EXPECT_EQ(StandardResources(com).base, expected[com - 1].base) << com;
    EXPECT_EQ(StandardResources(com).irq, expected[com - 1].irq) << com;
  }
}

TEST(ComWiring, ThePortIsAsTheBbsLeftIt) {
  test::TestLine& line = test::WireTestLine(3);
  EXPECT_EQ(InPort(0x3EC), 0x0B);         // DTR, RTS, OUT2
  EXPECT_EQ(InPort(0x3EB), 0x03);         // 8N1
  EXPECT_EQ(InPort(0x3EE) & 0xF0, 0xB0);  // DCD, DSR, CTS: a caller is on the line
  EXPECT_TRUE(line.Dtr());
  EXPECT_TRUE(line.Rts());
}

TEST(ComWiring, TheChosenUartClassAnswers) {
  test::TestLineOptions options;
  options.uart = "8250b";
  test::WireTestLine(1, options);
  OutPort(0x3FF, 0xF0);
  EXPECT_EQ(InPort(0x3FF), 0xFF);
}

TEST(ComWiring, RtsLowHoldsTheCallersBytesOnTheLine) {
  test::TestLine& line = test::WireTestLine(1);
  OutPort(0x3FC, 0x09);  // RTS off
  line.SendToDevice("abc");
  EXPECT_EQ(InPort(0x3FD) & 1, 0);
  EXPECT_EQ(line.PendingInput(), 3u);
  OutPort(0x3FC, 0x0B);
  EXPECT_EQ(InPort(0x3FD) & 1, 1);
  std::string got;
  while (InPort(0x3FD) & 1) got += static_cast<char>(InPort(0x3F8));
  EXPECT_EQ(got, "abc");
}

TEST(ComWiring, BytesBelowTheTriggerTimeOutWhenRtsHoldsTheRestBack) {
  test::TestLine& line = test::WireTestLine(1);
  OutPort(0x3FA, 0xC1);  // FIFO on, trigger at 14
  OutPort(0x3F9, 0x01);
  line.SendToDevice("abc");
  EXPECT_EQ(InPort(0x3FA), 0xCC);  // the line went quiet with 3 bytes waiting: time-out
  InPort(0x3F8);
  OutPort(0x3FC, 0x09);  // RTS off while the caller types on
  line.SendToDevice(std::string(20, 'x'));
  EXPECT_EQ(InPort(0x3F8), 'b');
  EXPECT_EQ(InPort(0x3FA), 0xCC);  // the last byte still reaches the driver
  EXPECT_EQ(InPort(0x3F8), 'c');
  EXPECT_EQ(line.PendingInput(), 20u);
}

TEST(ComWiring, CarrierFollowsTheLine) {
  test::TestLine& line = test::WireTestLine(1);
  InPort(0x3FE);
  line.SetCarrier(false);
  EXPECT_EQ(InPort(0x3FE), 0x0B);  // DCD, DSR, CTS fell
  OutPort(0x3F8, 'x');             // a line without carrier still takes bytes
  EXPECT_EQ(InPort(0x3FD) & 0x20, 0x20);
  EXPECT_EQ(line.TakeSent(), "");
}

TEST(ComWiring, OutputBackPressureNeitherLosesNorReorders) {
  test::TestLine& line = test::WireTestLine(1);
  line.SetOutputRoom(2);
  OutPort(0x3F8, '1');
  OutPort(0x3F8, '2');
  OutPort(0x3F8, '3');
  EXPECT_EQ(InPort(0x3FD) & 0x20, 0);  // held in the transmitter
  line.SetOutputRoom(-1);
  EXPECT_EQ(InPort(0x3FD) & 0x20, 0x20);
  OutPort(0x3F8, '4');
  EXPECT_EQ(InPort(0x3FD) & 0x20, 0x20);  // gone at once
  EXPECT_EQ(line.TakeSent(), "1234");
}

// A byte written to the transmitter is on the line before the next instruction, inside the
// interrupt routine or outside it, and nothing is left for a wait or a tick to send.
TEST(ComWiring, AByteWrittenIsOnTheLineAtOnce) {
  SetTestTickCount(1000);
  test::TestLine& line = test::WireTestLine(1);
  for (const char byte : std::string("abc")) {
    OutPort(0x3F8, byte);
    EXPECT_EQ(line.TakeSent(), std::string(1, byte));
    EXPECT_EQ(InPort(0x3FD) & 0x60, 0x60);
  }
  IdleUntilNextTick();
  EXPECT_EQ(line.TakeSent(), "");
}

void SetTicks(uint32_t ticks) {
  PublishTicks(ticks);
}

TEST(ComWiring, ADtrDropOfFourTicksHangsUp) {
  test::TestLine& line = test::WireTestLine(1);
  SetTicks(1000);
  OutPort(0x3FC, 0x0A);
  SetTicks(1003);
  DeliverPendingInterrupts();
  EXPECT_FALSE(line.HungUp());
  OutPort(0x3FC, 0x0B);  // three ticks: a blip, not a hang-up
  EXPECT_FALSE(line.HungUp());
  OutPort(0x3FC, 0x0A);
  SetTicks(1007);
  DeliverPendingInterrupts();
  EXPECT_TRUE(line.HungUp());
  EXPECT_EQ(InPort(0x3FE) & 0x80, 0);
}

TEST(ComWiring, ADtrDropNobodyWatchedCountsWhenDtrRises) {
  test::TestLine& line = test::WireTestLine(2);
  SetTicks(50);
  OutPort(0x2FC, 0x0A);
  SetTicks(58);
  OutPort(0x2FC, 0x0B);  // the rise is the first the wiring hears of the time
  EXPECT_TRUE(line.HungUp());
}

}  // namespace
}  // namespace platform::host
