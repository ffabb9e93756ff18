#include "tests/comm/port_fixture.h"
#include "tests/comm/register_window.h"

namespace vaskor::testing {
namespace {

class UartLine : public PortTest {
 protected:
  // Bit 7 of the line control register makes offsets 0 and 1 show the divisor latch instead of
  // their usual registers. The old value is written back afterwards, so the line settings survive
  // the look.
  uint16_t Divisor() {
    const uint8_t lcr = Reg(3);
    platform::OutPort(port->BaseAddress + 3, lcr | 0x80);
    const uint16_t divisor = Reg(0) | (Reg(1) << 8);
    platform::OutPort(port->BaseAddress + 3, lcr);
    return divisor;
  }
  // Goes straight to the chip and leaves the port record untouched, so the record and the
  // registers disagree until GetLine reads the chip. The last write also closes the latch,
  // provided bit 7 of lcr is clear.
  void WriteLine(uint16_t divisor, uint8_t lcr) {
    platform::OutPort(port->BaseAddress + 3, 0x80);
    platform::OutPort(port->BaseAddress, divisor & 0xFF);
    platform::OutPort(port->BaseAddress + 1, divisor >> 8);
    platform::OutPort(port->BaseAddress + 3, lcr);
  }
};

TEST_F(UartLine, SetLineProgramsDivisorAndLineControl) {
  OpenCom1();
  const struct {
    int32_t baud;
    uint8_t parity, dataBits, stopBits;
    uint16_t divisor;
    uint8_t lcr;
  } cases[] = {
      {115200, 0, 8, 1, 1, 0x03}, {2400, 2, 7, 1, 48, 0x1A},  {38400, 1, 8, 2, 3, 0x0F},
      {300, 3, 5, 1, 384, 0x28},  {10, 4, 6, 2, 11520, 0x3D}, {19200, 0, 8, 1, 6, 0x03},
      {9600, 0, 7, 1, 12, 0x02},  {1200, 0, 5, 2, 96, 0x04},
  };
  for (const auto& c : cases) {
    SetLine(port, c.baud, c.parity, c.dataBits, c.stopBits);
    EXPECT_EQ(CommStatus, 0);
    EXPECT_EQ(Divisor(), c.divisor) << c.baud;
    EXPECT_EQ(Reg(3), c.lcr) << c.baud;
    EXPECT_EQ(port->Baud, c.baud);
    EXPECT_EQ(port->LineControlImage, c.lcr);
  }
}

TEST_F(UartLine, BaudOutOfRangeLeavesTheLineAsItWas) {
  OpenCom1();
  SetLine(port, 2400, 0, 8, 1);
  // 9 and 115201 lie just outside the accepted range of 10 to 115200. A refused speed also
  // discards the parity, data and stop bits passed with it.
  for (int32_t baud : {9, 115201, -1}) {
    SetLine(port, baud, 2, 7, 2);
    EXPECT_EQ(CommStatus, 18903) << baud;
    EXPECT_EQ(Divisor(), 48);
    EXPECT_EQ(Reg(3), 0x03);
    EXPECT_EQ(port->Baud, 2400);
  }
  SetLine(port, 0, 2, 7, 1);  // 0 keeps the speed
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(Divisor(), 48);
  EXPECT_EQ(Reg(3), 0x1A);
}

TEST_F(UartLine, GetLineReadsTheChipBack) {
  OpenCom1();
  const struct {
    uint16_t divisor;
    uint8_t lcr;
    int32_t baud;
    uint8_t parity, dataBits, stopBits;
  } cases[] = {
      {0, 0x1B, 115200, 2, 8, 1}, {12, 0x03, 9600, 0, 8, 1}, {48, 0x0A, 2400, 1, 7, 1},
      {1, 0x2C, 115200, 3, 5, 2}, {3, 0x3D, 38400, 4, 6, 2}, {7, 0x13, 16457, 0, 8, 1},
  };
  for (const auto& c : cases) {
    WriteLine(c.divisor, c.lcr);
    int32_t baud = 0;
    uint8_t parity = 9, dataBits = 0, stopBits = 0;
    GetLine(port, baud, parity, dataBits, stopBits, true);
    EXPECT_EQ(baud, c.baud) << c.divisor;
    EXPECT_EQ(parity, c.parity) << int(c.lcr);
    EXPECT_EQ(dataBits, c.dataBits);
    EXPECT_EQ(stopBits, c.stopBits);
    EXPECT_EQ(Reg(3), c.lcr);  // the latch is closed again
    EXPECT_EQ(port->Baud, c.baud);
  }
  WriteLine(96, 0x03);
  int32_t baud;
  uint8_t parity, dataBits, stopBits;
  GetLine(port, baud, parity, dataBits, stopBits, false);  // the stored values
  EXPECT_EQ(baud, 16457);
  // A line that takes nothing keeps the transmitter busy: the chip is read all the same.
  line->SetOutputRoom(0);
  Send("xy");
  ASSERT_EQ(Reg(5) & 0x40, 0);  // the transmitter is not empty
  WriteLine(12, 0x03);
  GetLine(port, baud, parity, dataBits, stopBits, true);
  EXPECT_EQ(baud, 9600);
  line->SetOutputRoom(-1);
}

// A transmitter that never empties holds the read of the divisor back only so long: the wait
// gives up after its bound and the line is read anyway.
TEST_F(UartLine, GetLineGivesUpOnATransmitterThatNeverEmpties) {
  RegisterWindow window(0x300, 0x3F8);
  SetPortResources(0, 0x300, 0, 0);
  OpenCom1();
  SetLine(port, 2400, 2, 7, 1);
  window.transmitterStuck = true;
  window.accesses.clear();
  int32_t baud = 0;
  uint8_t parity = 0, dataBits = 0, stopBits = 0;
  GetLine(port, baud, parity, dataBits, stopBits, true);
  EXPECT_EQ(baud, 2400);
  EXPECT_EQ(parity, 2);
  EXPECT_EQ(dataBits, 7);
  EXPECT_EQ(stopBits, 1);
  long statusPolls = 0;
  for (const RegisterWindow::Access& a : window.accesses) statusPolls += !a.write && a.offset == 5;
  EXPECT_EQ(statusPolls, 30000);
  window.transmitterStuck = false;
  ClosePort(port);
}

TEST_F(UartLine, ModemControlAndTheShorthands) {
  OpenCom1();
  SetModemControl(port, false, true);
  // 0x02 is RTS and 0x01 DTR; 0x08 is OUT2, which gates the UART's interrupt on a PC and must stay
  // set through all these changes.
  EXPECT_EQ(Reg(4), 0x0A);
  EXPECT_FALSE(line->Dtr());
  EXPECT_TRUE(line->Rts());
  SetDtr(port, true);
  EXPECT_EQ(Reg(4), 0x0B);
  SetRts(port, false);
  EXPECT_EQ(Reg(4), 0x09);
  EXPECT_FALSE(line->Rts());
  bool dtr = false, rts = true;
  GetModemControl(port, dtr, rts);
  EXPECT_TRUE(dtr);
  EXPECT_FALSE(rts);
}

// The change bits gather in the image until a caller clears them with its mask.
TEST_F(UartLine, CarrierDetectKeepsTheChangeBits) {
  OpenCom1();
  EXPECT_TRUE(CarrierDetect(port));
  line->SetCarrier(false);
  Pump();
  EXPECT_FALSE(CarrierDetect(port));
  EXPECT_EQ(port->ModemStatusImage & 0x0B, 0x0B);  // delta DCD, DSR and CTS kept
  // The returned value is taken before the mask is applied: it still shows the carrier change that
  // the call then clears from the image.
  EXPECT_EQ(ReadModemStatus(port, 0xF0) & 0x08, 0x08);
  EXPECT_EQ(port->ModemStatusImage & 0x0F, 0);
  line->SetCarrier(true);
  Pump();
  EXPECT_TRUE(CarrierDetect(port));
  // 0x80 is carrier, 0x20 DSR and 0x10 CTS, all on, with 0x08 for the carrier's fresh change.
  EXPECT_EQ(GetModemStatus(port) & 0xB8, 0xB8);
}

// A read gives the interrupt flag back as it found it, with a mask that clears bits or keeps
// them all; with interrupts off, the routine does not run in it, so the carrier's loss shows
// only once they are back.
TEST_F(UartLine, ModemStatusReadsGiveTheInterruptFlagBack) {
  OpenCom1();
  for (const uint8_t keep : {0xFF, 0xF0}) {
    for (const bool enabled : {true, false}) {
      if (!enabled) platform::DisableInterrupts();
      ReadModemStatus(port, keep);
      EXPECT_EQ(platform::InterruptsEnabled(), enabled) << int(keep);
      // Turns interrupts on again so that the next pass does not inherit the disabled state.
      platform::EnableInterrupts();
    }
  }
  platform::DisableInterrupts();
  line->SetCarrier(false);
  EXPECT_TRUE(CarrierDetect(port));
  EXPECT_FALSE(platform::InterruptsEnabled());
  platform::EnableInterrupts();
  EXPECT_FALSE(CarrierDetect(port));
}

TEST_F(UartLine, TransmitterEmptyAndBreak) {
  OpenCom1();
  EXPECT_TRUE(TransmitterEmpty(port));
  // Drops anything recorded since the port was opened, so the break is all that remains to
  // compare.
  line->TakeSent();
  SendBreak(port);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(Reg(3), 0x03);  // break off again
  // The line records a break as a single zero byte.
  EXPECT_EQ(line->TakeSent(), std::string(1, '\0'));
}

}  // namespace
}  // namespace vaskor::testing
