#include "comm/uart_driver.h"
#include "platform/memory.h"
#include "tests/comm/port_fixture.h"

namespace vaskor::testing {
namespace {

using UartDetect = PortTest;

TEST_F(UartDetect, ClassesByRegisterProbing) {
  const struct {
    const char* model;
    uint8_t expected;
  } cases[] = {{"8250b", kUart8250B},
               {"16450", kUart8250A16450},
               {"16550", kUart16550},
               {"16550a", kUart16550A}};
  for (const auto& c : cases) {
    WireTestLine(2, UartOfClass(c.model));
    EXPECT_EQ(UartType(0x2F8, true), c.expected) << c.model;
  }
  EXPECT_EQ(UartType(0x3E8, true), kNoUartClass);  // nothing wired at COM3's address
}

// The probe turns the FIFO on to look at it, and leaves it as it found it.
TEST_F(UartDetect, ProbeLeavesTheFifoAsFoundAndSetFifoTurnsItOn) {
  WireTestLine(1);
  EXPECT_FALSE(FifoEnabled(0x3F8));
  EXPECT_EQ(UartType(0x3F8, false), kUart16550A);
  EXPECT_FALSE(FifoEnabled(0x3F8));
  SetFifo(0x3F8, true, 8);
  EXPECT_TRUE(FifoEnabled(0x3F8));
  EXPECT_EQ(UartType(0x3F8, false), kUart16550A);
  EXPECT_TRUE(FifoEnabled(0x3F8));
  SetFifo(0x3F8, false, 0);
  EXPECT_FALSE(FifoEnabled(0x3F8));
}

TEST_F(UartDetect, SetPortResourcesDerivesTheMissingHalf) {
  // IRQs 0 to 7 map to vectors from 0x08 and IRQs 8 to 15 to vectors from 0x70: IRQ 10 gives 0x70
  // + 2 = 0x72, and vector 0x73 gives IRQ 11. A zero marks the half to be derived.
  const struct {
    uint8_t irq, vector, expectedIrq, expectedVector;
  } cases[] = {{5, 0, 5, 0x0D},
               {10, 0, 10, 0x72},
               {0, 0x73, 11, 0x73},
               {0, 0x0A, 2, 0x0A},
               {7, 0x0F, 7, 0x0F}};
  for (const auto& c : cases) {
    // Starting the library afresh keeps one row's settings from reaching the next.
    InitSerialLibrary();
    // An address of 0 keeps the port's existing one, hence 0x2F8 below.
    SetPortResources(1, 0, c.irq, c.vector);
    EXPECT_EQ(CommStatus, 0);
    WireTestLine(2);
    ASSERT_TRUE(OpenPort(port, 1, 100, 100));
    EXPECT_EQ(port->BaseAddress, 0x2F8);
    EXPECT_EQ(port->Irq, c.expectedIrq);
    EXPECT_EQ(port->Vector, c.expectedVector);
    ClosePort(port);
  }
  SetPortResources(1, 0x4000, 0, 0);
  EXPECT_EQ(UartBase(1), 0x4000);
}

TEST_F(UartDetect, Com3AndCom4FollowTheMachine) {
  platform::PokeByte(0xF000, 0xFFFE, 0xFF);  // a PC, not a PS/2
  EXPECT_FALSE(IsPs2Class());
  TestLineOptions at;
  line = &WireTestLine(3, at);
  ASSERT_TRUE(OpenPort(port, 2, 100, 100)) << CommStatus;
  EXPECT_EQ(port->BaseAddress, 0x3E8);
  EXPECT_EQ(port->Irq, 4);
  ClosePort(port);

  Com34Mode = 0;  // always the PS/2 set
  TestLineOptions ps2;
  ps2.base = 0x3220;
  ps2.irq = 3;
  WireTestLine(3, ps2);
  ASSERT_TRUE(OpenPort(port, 2, 100, 100)) << CommStatus;
  EXPECT_EQ(port->BaseAddress, 0x3220);
  EXPECT_EQ(UartBase(3), 0x3228);
  ClosePort(port);

  SetPortResources(2, 0x3E8, 4, 0);  // the sysop's own: the tables stay
  // The mode was set to 0 above, so the 3 comes from the SetPortResources call.
  EXPECT_EQ(Com34Mode, 3);
  EXPECT_EQ(UartBase(2), 0x3E8);
}

}  // namespace
}  // namespace vaskor::testing
