#include "comm/uart_driver.h"
#include "tests/comm/port_fixture.h"
#include "tests/comm/register_window.h"

namespace vaskor::testing {
namespace {

using UartReceive = PortTest;

TEST_F(UartReceive, BytesArriveInOrderThroughTheInterrupt) {
  for (const char* model : {"16550a", "16450", "8250b"}) {
    InitSerialLibrary();
    OpenCom1(UartOfClass(model), 100, 100);
    EXPECT_EQ(port->SkipRearm, std::string(model) == "8250b") << model;
    line->SendToDevice("hello, door");
    Pump();
    EXPECT_EQ(ReadAll(), "hello, door") << model;
    line->SendToDevice("again");  // the interrupt keeps coming after the first burst
    Pump();
    EXPECT_EQ(ReadAll(), "again") << model;
    ClosePort(port);
  }
}

// The UART reports an empty ring without the class, the hook hears it with it.
// After the end of interrupt the routine takes the enable register away and gives it back, so
// that a condition that came meanwhile raises a fresh edge at the 8259; on an 8250B it leaves
// the register alone. The driver sees the chip through a window that records its accesses.
TEST_F(UartReceive, TheRoutineEndsWithAFreshEdgeButOnAn8250B) {
  using Access = RegisterWindow::Access;
  RegisterWindow window(0x300, 0x3F8);
  SetPortResources(0, 0x300, 0, 0);
  const struct {
    const char* uart;
    bool rearmed;
  } cases[] = {{"16550a", true}, {"16450", true}, {"8250b", false}};
  for (const auto& c : cases) {
    OpenCom1(UartOfClass(c.uart));
    window.accesses.clear();
    line->SendToDevice("a");
    Pump();
    EXPECT_EQ(ReadAll(), "a") << c.uart;
    const std::vector<Access>& trace = window.accesses;
    ASSERT_GE(trace.size(), 3u);
    const std::vector<Access> last(trace.end() - 3, trace.end());
    const std::vector<Access> rearm = {{false, 1, 0x0D}, {true, 1, 0x00}, {true, 1, 0x0D}};
    if (c.rearmed) {
      EXPECT_EQ(last, rearm) << c.uart;
    } else {
      EXPECT_EQ(trace.back(), (Access{false, 2, 0x01})) << c.uart;  // the pass that found none
      for (const Access& a : trace) EXPECT_FALSE(a.write && a.offset == 1) << c.uart;
    }
    ClosePort(port);
  }
}

TEST_F(UartReceive, NothingWaiting) {
  OpenCom1();
  static uint16_t heard = 0;
  port->ErrorHook = [](void*, uint16_t& code) { heard = code; };
  uint8_t ch = 0;
  EXPECT_FALSE(GetChar(port, ch));
  EXPECT_EQ(ch, 0xFF);
  EXPECT_EQ(CommStatus, 2922);
  EXPECT_EQ(heard, 12922);
  ch = 0;
  EXPECT_FALSE(PeekChar(port, ch, 1));
  EXPECT_EQ(ch, 0xFF);
  EXPECT_EQ(CommStatus, 2922);
}

TEST_F(UartReceive, LatchedErrorsAreReportedOnceInOrderOfWeight) {
  OpenCom1();
  const struct {
    uint8_t lineStatus;
    uint16_t expected;
  } cases[] = {{0x02, 12901}, {0x04, 12902}, {0x08, 12903}, {0x0E, 12901}, {0x0C, 12902}};
  for (const auto& c : cases) {
    line->SendToDevice("ab");
    Pump();
    port->LineStatusImage |= c.lineStatus;
    uint8_t ch;
    EXPECT_TRUE(GetChar(port, ch));
    EXPECT_EQ(ch, 'a');
    EXPECT_EQ(CommStatus, c.expected) << int(c.lineStatus);
    EXPECT_EQ(port->LineStatusImage & 0x0E, 0);
    EXPECT_TRUE(GetChar(port, ch));
    EXPECT_EQ(CommStatus, 0);
  }
}

// A full ring counts what it drops; the next read reports it once.
TEST_F(UartReceive, FullRingCountsLostBytes) {
  OpenCom1({}, 10, 10);
  line->SendToDevice("0123456789ABCDE");
  Pump();
  EXPECT_EQ(port->InCount, 10);
  EXPECT_EQ(port->LostCount, 5);
  uint8_t ch;
  ASSERT_TRUE(GetChar(port, ch));
  EXPECT_EQ(ch, '0');
  EXPECT_EQ(CommStatus, 12921);
  EXPECT_EQ(port->LostCount, 0);
  ASSERT_TRUE(GetChar(port, ch));
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(ReadAll(), "23456789");
  line->SendToDevice("FGHIJKLMNOP");  // the ring wraps
  Pump();
  EXPECT_EQ(ReadAll(), "FGHIJKLMNO");
}

TEST_F(UartReceive, PeekLooksAheadAcrossTheWrap) {
  OpenCom1({}, 10, 10);
  line->SendToDevice("abcdefg");
  Pump();
  EXPECT_EQ(ReadAll().size(), 7u);
  line->SendToDevice("0123456");  // from offset 7, wrapping after 3
  Pump();
  for (uint16_t index = 1; index <= 7; ++index) {
    uint8_t ch = 0;
    EXPECT_TRUE(PeekChar(port, ch, index));
    EXPECT_EQ(ch, '0' + index - 1);
  }
  EXPECT_EQ(port->InCount, 7);
  uint8_t ch = 0;
  EXPECT_FALSE(PeekChar(port, ch, 8));
  EXPECT_EQ(CommStatus, 2922);
  for (uint16_t index : {0, 11}) {
    EXPECT_FALSE(PeekChar(port, ch, index));
    EXPECT_EQ(CommStatus, 18904) << index;
    EXPECT_EQ(ch, 0xFF);
  }
}

// The kit's setting: RTS drops when a byte arrives with 4000 waiting, and rises once a read
// leaves fewer than 500. Nothing is lost however much the caller sends.
TEST_F(UartReceive, RtsFlowHoldsTheCallerWithoutLoss) {
  OpenCom1();
  SetFifo(port->BaseAddress, true, 8);
  EnableHardwareFlow(port, 4000, 500, 0x0A);
  EXPECT_EQ(CommStatus, 0);
  std::string sent;
  for (int i = 0; i < 6000; ++i) sent += char('A' + i % 26);
  line->SendToDevice(sent.substr(0, 4000));
  Pump();
  EXPECT_EQ(port->InCount, 4000);
  EXPECT_TRUE(line->Rts());
  EXPECT_EQ(GetHardwareFlowState(port), 1);
  line->SendToDevice(sent.substr(4000, 1));  // finds 4000 waiting
  Pump();
  EXPECT_EQ(port->InCount, 4001);
  EXPECT_FALSE(line->Rts());
  line->SendToDevice(sent.substr(4001));
  Pump();
  EXPECT_FALSE(line->Rts());
  EXPECT_EQ(GetHardwareFlowState(port), 3);
  EXPECT_GT(port->InCount, 4000);
  EXPECT_GT(line->PendingInput(), 0u);
  // Interrupts off around each read, so the count it leaves can be seen before the
  // released caller fills the ring again.
  std::string received;
  uint8_t ch;
  for (bool released = false; !released;) {
    platform::DisableInterrupts();
    ASSERT_TRUE(GetChar(port, ch));
    received += char(ch);
    released = line->Rts();
    const uint16_t left = port->InCount;
    platform::EnableInterrupts();
    if (released) {
      EXPECT_EQ(left, 499);
    } else {
      ASSERT_GE(left, 500);
    }
  }
  EXPECT_TRUE(line->Rts());
  Pump();
  received += ReadAll();
  EXPECT_EQ(received, sent);
  EXPECT_EQ(port->LostCount, 0);
}

TEST_F(UartReceive, FlushReleasesTheHeldLines) {
  OpenCom1({}, 100, 100);
  EnableHardwareFlow(port, 20, 10, 0x0A);
  line->SendToDevice(std::string(30, 'x'));
  Pump();
  EXPECT_FALSE(line->Rts());
  const uint16_t held = port->InCount;
  FlushInput(port);
  EXPECT_TRUE(line->Rts());
  Pump();
  EXPECT_EQ(port->InCount, 30 - held);  // the rest comes in once the caller may send

  EXPECT_EQ(port->HwFlowHeld, 0);
}

TEST_F(UartReceive, FlowLevelsAndModesAreChecked) {
  OpenCom1({}, 100, 100);
  const struct {
    uint16_t stopAt, resumeAt, mode, expected;
  } cases[] = {
      {90, 10, 0x0A, 0}, {101, 10, 0x0A, 18901}, {90, 9, 0x02, 18901}, {50, 51, 0x01, 18901},
      {0, 0, 0x08, 0},   {0, 0, 0x00, 18904},    {100, 100, 0x03, 0},
  };
  for (const auto& c : cases) {
    SetHardwareFlow(port, true, c.stopAt, c.resumeAt, c.mode);
    EXPECT_EQ(CommStatus, c.expected) << c.stopAt << " " << c.resumeAt << " " << c.mode;
  }
  SetSoftwareFlow(port, true, 101, 10, 1);
  EXPECT_EQ(CommStatus, 18901);
  SetSoftwareFlow(port, true, 0, 0, 2);  // obeying needs no levels
  EXPECT_EQ(CommStatus, 0);
}

TEST_F(UartReceive, XoffPacesTheCallerAndXonLetsHimGoOn) {
  OpenCom1({}, 100, 100);
  SetSoftwareFlow(port, true, 20, 10, 1);
  line->SendToDevice(std::string(25, 'x'));
  Pump();
  EXPECT_EQ(line->TakeSent(), "\x13");
  EXPECT_EQ(GetSoftwareFlowState(port), 3);
  EXPECT_EQ(port->InCount, 25);  // the caller's overrun is still taken
  // The XON goes by direct send from the GetChar that takes the ring below the resume level,
  // and is on the line as that GetChar returns.
  uint8_t ch;
  while (port->InCount >= 10) {
    EXPECT_EQ(line->TakeSent(), "") << port->InCount;
    ASSERT_TRUE(GetChar(port, ch));
  }
  EXPECT_EQ(line->TakeSent(), "\x11");
  EXPECT_EQ(GetSoftwareFlowState(port), 1);
  // Turned off, a filling ring sends the caller nothing.
  SetSoftwareFlow(port, false, 0, 0, 0);
  line->SendToDevice(std::string(25, 'y'));
  Pump();
  EXPECT_EQ(line->TakeSent(), "");
}

}  // namespace
}  // namespace vaskor::testing
