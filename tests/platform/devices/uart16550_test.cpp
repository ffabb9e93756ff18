// Register-level tests of the UART model: what a driver reads after what it wrote, and what
// the chip's interrupt output does.
#include "platform/linux/machine/uart16550.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace platform::host {
namespace {

using Reg = Uart16550::Reg;

class FakeSide : public UartLineSide {
 public:
  bool CanTransmit() override { return room != 0; }
  void Transmit(uint8_t byte) override {
    sent += static_cast<char>(byte);
    if (room > 0) --room;
    if (while_sending) std::exchange(while_sending, nullptr)();
  }
  void ModemControlChanged(bool d, bool r) override {
    sent_before_pins = sent;
    dtr = d;
    rts = r;
  }
  void LineSettingsChanged(uint16_t d, uint8_t l) override {
    divisor = d;
    lcr = l;
  }
  void ReceiveSpaceAvailable() override { ++space_calls; }
  void TransmitterBusyPolled() override { ++busy_polls; }

  std::function<void()> while_sending;  // once, as the line takes a byte
  long room = -1;
  std::string sent;
  std::string sent_before_pins;  // what the line had when the pins last changed
  bool dtr = false, rts = false;
  uint16_t divisor = 0;
  uint8_t lcr = 0;
  int space_calls = 0, busy_polls = 0;
};

class UartTest : public ::testing::Test {
 protected:
  explicit UartTest(UartClass uart_class = UartClass::k16550A) : uart(uart_class) {
    uart.SetLineSide(&side);
    pic.Reset();
    uart.SetIrqOutput(&pic, kIrqLine);
  }
  uint8_t In(Reg reg) { return uart.ReadPort(static_cast<uint16_t>(reg)); }
  void Out(Reg reg, uint8_t value) { uart.WritePort(static_cast<uint16_t>(reg), value); }
  void Receive(const std::string& bytes) {
    for (char c : bytes) uart.ReceiveByte(static_cast<uint8_t>(c));
  }

  bool Irq() const { return uart.IrqLevel(); }

  static constexpr uint8_t kIrqLine = 4;
  FakeSide side;
  Pic8259 pic;
  Uart16550 uart;
};

TEST_F(UartTest, ResetGivesTheDataSheetValues) {
  Out(Reg::Ier, 0x0F);
  Out(Reg::Lcr, 0x1B);
  Out(Reg::Mcr, 0x1F);
  Out(Reg::IirFcr, 0xC7);
  Receive("x");
  uart.Reset();
  EXPECT_EQ(In(Reg::Ier), 0x00);
  EXPECT_EQ(In(Reg::IirFcr), 0x01);
  EXPECT_EQ(In(Reg::Lcr), 0x00);
  EXPECT_EQ(In(Reg::Mcr), 0x00);
  EXPECT_EQ(In(Reg::Lsr), 0x60);
  EXPECT_EQ(In(Reg::Msr) & 0x0F, 0x00);
  EXPECT_FALSE(Irq());
}

TEST_F(UartTest, UnusedBitsReadZeroForThePresenceProbes) {
  Out(Reg::Ier, 0xFF);
  Out(Reg::Mcr, 0xFF);
  EXPECT_EQ(In(Reg::Ier), 0x0F);
  EXPECT_EQ(In(Reg::Mcr), 0x1F);
  EXPECT_EQ(In(Reg::IirFcr) & 0x30, 0x00);
}

TEST_F(UartTest, DivisorLatchSitsBehindDlab) {
  Out(Reg::Ier, 0x05);
  Out(Reg::Lcr, 0x80);
  Out(Reg::RbrThr, 0x30);  // DLL
  Out(Reg::Ier, 0x00);     // DLM
  EXPECT_EQ(In(Reg::RbrThr), 0x30);
  EXPECT_EQ(In(Reg::Ier), 0x00);
  Out(Reg::Lcr, 0x03);
  EXPECT_EQ(uart.Divisor(), 0x0030);
  EXPECT_EQ(In(Reg::Ier), 0x05);  // the interrupt enable was not touched
  EXPECT_EQ(side.divisor, 0x0030);
  EXPECT_EQ(side.lcr, 0x03);
  EXPECT_TRUE(side.sent.empty());
}

TEST_F(UartTest, TransmitGoesToTheLineAndLeavesTheHoldingRegisterEmpty) {
  Out(Reg::RbrThr, 'A');
  Out(Reg::RbrThr, 'B');
  EXPECT_EQ(side.sent, "AB");
  EXPECT_EQ(In(Reg::Lsr) & 0x60, 0x60);
}

// A byte written to the holding register leaves as soon as the line takes it, whoever writes
// it: THRE and TEMT read set at once, the transmitter interrupt follows, and the byte is on
// the line before anything the driver changes after it (the pins, the format, the FIFOs).
TEST_F(UartTest, AByteLeavesAsSoonAsItIsWritten) {
  const struct {
    const char* name;
    std::function<void()> after;
  } cases[] = {
      {"the modem control is written (DTR drops)",
       [this] {
         Out(Reg::Mcr, Uart16550::kMcrOut2);
         EXPECT_EQ(side.sent_before_pins, "A");
         EXPECT_FALSE(side.dtr);
       }},
      {"the line control is written", [this] { Out(Reg::Lcr, 0x1B); }},
      {"the FIFOs are switched and cleared", [this] { Out(Reg::IirFcr, 0x07); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uart.Reset();
    side = FakeSide{};
    Out(Reg::Mcr, Uart16550::kMcrOut2 | Uart16550::kMcrDtr);
    Out(Reg::Ier, Uart16550::kIerTransmitEmpty | Uart16550::kIerReceivedData);
    EXPECT_EQ(In(Reg::IirFcr), 0x02);  // the enable's interrupt, as the kick raises it
    EXPECT_FALSE(Irq());
    Out(Reg::RbrThr, 'A');
    EXPECT_EQ(side.sent, "A");
    EXPECT_TRUE(Irq());  // the holding register is empty again
    c.after();
    EXPECT_EQ(side.sent, "A");
    EXPECT_EQ(In(Reg::Lsr) & 0x60, 0x60);
    EXPECT_EQ(In(Reg::IirFcr) & 0x0F, 0x02);
  }
}

// While the line takes nothing the transmitter keeps what it was given, as much as it holds:
// one byte in the holding register, or sixteen in the FIFO; a write past that is lost. The
// line taking bytes again sends them in order.
TEST_F(UartTest, ABusyTransmitterKeepsWhatItHolds) {
  const struct {
    const char* name;
    bool fifo;
    size_t holds;
  } cases[] = {{"holding register", false, 1}, {"FIFO", true, Uart16550::kFifoSize}};
  const std::string written = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uart.Reset();
    side = FakeSide{};
    if (c.fifo) Out(Reg::IirFcr, 0x01);
    side.room = 0;
    for (char ch : written) Out(Reg::RbrThr, static_cast<uint8_t>(ch));
    EXPECT_EQ(side.sent, "");
    EXPECT_EQ(In(Reg::Lsr) & 0x60, 0x00);
    side.room = -1;
    uart.TransmitterReady();
    EXPECT_EQ(side.sent, written.substr(0, c.holds));
    EXPECT_EQ(In(Reg::Lsr) & 0x60, 0x60);
  }
}

// The driver reached again while the line takes a byte (a far side that calls back): what it
// writes meanwhile follows, and the transmitter empties only after it.
TEST_F(UartTest, AByteWrittenWhileTheLineTakesOneFollowsIt) {
  Out(Reg::Mcr, Uart16550::kMcrOut2);
  Out(Reg::Ier, Uart16550::kIerTransmitEmpty);
  EXPECT_EQ(In(Reg::IirFcr), 0x02);
  side.while_sending = [this] {
    Out(Reg::RbrThr, 'B');
    EXPECT_EQ(In(Reg::Lsr) & 0x60, 0x00);
    EXPECT_FALSE(Irq());
  };
  Out(Reg::RbrThr, 'A');
  EXPECT_EQ(side.sent, "AB");
  EXPECT_EQ(In(Reg::Lsr) & 0x60, 0x60);
  EXPECT_TRUE(Irq());
  EXPECT_EQ(In(Reg::IirFcr), 0x02);
}

TEST_F(UartTest, ALineThatPushesBackKeepsTheTransmitterBusy) {
  side.room = 0;
  Out(Reg::Ier, Uart16550::kIerTransmitEmpty);
  In(Reg::IirFcr);  // take the interrupt the enable raised
  Out(Reg::RbrThr, 'A');
  EXPECT_EQ(In(Reg::Lsr) & 0x60, 0x00);
  EXPECT_EQ(side.busy_polls, 0);  // one look is not a wait
  EXPECT_EQ(In(Reg::Lsr) & 0x60, 0x00);
  EXPECT_EQ(side.busy_polls, 1);
  EXPECT_EQ(In(Reg::IirFcr), 0x01);
  side.room = -1;
  uart.TransmitterReady();
  EXPECT_EQ(side.sent, "A");
  EXPECT_EQ(In(Reg::Lsr) & 0x60, 0x60);
  EXPECT_EQ(In(Reg::IirFcr), 0x02);
}

// Only LSR read after LSR is a driver waiting on the transmitter: any other register read
// or written between two looks ends the wait.
TEST_F(UartTest, AnyOtherAccessBetweenLineStatusReadsEndsTheWait) {
  const struct {
    const char* name;
    std::function<void()> access;
  } cases[] = {
      {"RBR read", [this] { In(Reg::RbrThr); }},
      {"IER read", [this] { In(Reg::Ier); }},
      {"IIR read", [this] { In(Reg::IirFcr); }},
      {"LCR read", [this] { In(Reg::Lcr); }},
      {"MCR read", [this] { In(Reg::Mcr); }},
      {"MSR read", [this] { In(Reg::Msr); }},
      {"SCR read", [this] { In(Reg::Scr); }},
      {"SCR write", [this] { Out(Reg::Scr, 0x5A); }},
      {"factory test register write", [this] { Out(Reg::Lsr, 0x00); }},
  };
  side.room = 0;
  Out(Reg::RbrThr, 'A');
  for (const auto& c : cases) {
    Out(Reg::Lcr, 0x03);  // the last case's wait is over
    side.busy_polls = 0;
    In(Reg::Lsr);
    c.access();
    In(Reg::Lsr);
    EXPECT_EQ(side.busy_polls, 0) << c.name;
  }
}

TEST_F(UartTest, TransmitterEmptyInterruptIsClearedByReadingIirAndRaisedByEnabling) {
  Out(Reg::Mcr, Uart16550::kMcrOut2);
  Out(Reg::Ier, Uart16550::kIerTransmitEmpty);
  EXPECT_TRUE(Irq());
  EXPECT_EQ(In(Reg::IirFcr), 0x02);
  EXPECT_FALSE(Irq());
  EXPECT_EQ(In(Reg::IirFcr), 0x01);
  // The drivers' re-arm: interrupt enable off and on again raises a fresh edge.
  Out(Reg::Ier, 0x00);
  Out(Reg::Ier, Uart16550::kIerTransmitEmpty);
  EXPECT_TRUE(Irq());
  Out(Reg::RbrThr, 'x');  // writing THR clears it too, and the byte leaving raises it again
  EXPECT_EQ(In(Reg::IirFcr), 0x02);
}

// The output reaches the controller as edges: a level held up latches one request, a fall
// and a rise latch the next.
TEST_F(UartTest, InterruptOutputDrivesItsControllerInput) {
  Out(Reg::Mcr, Uart16550::kMcrOut2);
  Out(Reg::Ier, Uart16550::kIerTransmitEmpty);
  EXPECT_EQ(pic.Irr(), 1 << kIrqLine);
  EXPECT_EQ(pic.Acknowledge(), kIrqLine);
  Out(Reg::Ier, Uart16550::kIerTransmitEmpty | Uart16550::kIerReceivedData);  // stays up
  EXPECT_EQ(pic.Irr(), 0);
  EXPECT_EQ(In(Reg::IirFcr), 0x02);  // falls
  Out(Reg::RbrThr, 'x');             // the byte leaves: rises again
  EXPECT_EQ(pic.Irr(), 1 << kIrqLine);
}

TEST_F(UartTest, InterruptOutputIsGatedByOut2) {
  Out(Reg::Ier, Uart16550::kIerReceivedData);
  Receive("a");
  EXPECT_EQ(In(Reg::IirFcr), 0x04);
  EXPECT_FALSE(Irq());
  Out(Reg::Mcr, Uart16550::kMcrOut2);
  EXPECT_TRUE(Irq());
  Out(Reg::Mcr, Uart16550::kMcrDtr);
  EXPECT_FALSE(Irq());
  EXPECT_TRUE(side.dtr);
  EXPECT_FALSE(side.rts);
}

TEST_F(UartTest, IdentificationPrioritiesFollowTheDataSheet) {
  Out(Reg::Mcr, Uart16550::kMcrOut2);
  Out(Reg::Ier, 0x0F);
  uart.SetModemInputs(true, false, false, false);  // delta CTS
  uart.ReceiveByte('p', Uart16550::kLsrParity);
  // All four sources pending: they are reported highest first as each is cleared.
  EXPECT_EQ(In(Reg::IirFcr), 0x06);
  EXPECT_EQ(In(Reg::Lsr) & 0x05, 0x05);  // parity error, data ready; the read clears the error
  EXPECT_EQ(In(Reg::IirFcr), 0x04);
  EXPECT_EQ(In(Reg::RbrThr), 'p');
  EXPECT_EQ(In(Reg::IirFcr), 0x02);
  EXPECT_EQ(In(Reg::IirFcr), 0x00);
  EXPECT_EQ(In(Reg::Msr), Uart16550::kMsrCts | Uart16550::kMsrDeltaCts);
  EXPECT_EQ(In(Reg::IirFcr), 0x01);
  EXPECT_FALSE(Irq());
}

TEST_F(UartTest, ModemStatusDeltasLatchUntilRead) {
  uart.SetModemInputs(true, true, true, true);
  uart.SetModemInputs(true, true, false, true);  // RI trailing edge
  EXPECT_EQ(In(Reg::Msr), 0xB0 | 0x0F);
  EXPECT_EQ(In(Reg::Msr), 0xB0);
  uart.SetModemInputs(true, true, false, false);
  EXPECT_EQ(In(Reg::Msr), 0x30 | Uart16550::kMsrDeltaDcd);
}

TEST_F(UartTest, WithoutFifoASecondByteOverruns) {
  Receive("ab");
  EXPECT_FALSE(uart.CanReceive());
  EXPECT_EQ(In(Reg::Lsr) & 0x03, 0x03);
  EXPECT_EQ(In(Reg::Lsr) & 0x03, 0x01);  // overrun is cleared by the read
  EXPECT_EQ(In(Reg::RbrThr), 'a');
  EXPECT_EQ(side.space_calls, 1);
}

struct TriggerCase {
  uint8_t fcr;
  int level;
};

class UartTriggerTest : public UartTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(UartTriggerTest, ReceivedDataIsReportedAtTheTriggerLevelAndTimesOutBelowIt) {
  const TriggerCase c = GetParam();
  Out(Reg::IirFcr, c.fcr);
  Out(Reg::Ier, Uart16550::kIerReceivedData);
  Receive(std::string(c.level - 1, 'x'));
  EXPECT_EQ(In(Reg::IirFcr), 0xC1);
  uart.CharacterTimeoutElapsed();
  EXPECT_EQ(In(Reg::IirFcr), c.level == 1 ? 0xC1 : 0xCC);
  Receive("y");  // a new byte restarts the timer and reaches the trigger level
  EXPECT_EQ(In(Reg::IirFcr), 0xC4);
  for (int i = 0; i < c.level; ++i) In(Reg::RbrThr);
  EXPECT_EQ(In(Reg::IirFcr), 0xC1);
  EXPECT_EQ(In(Reg::Lsr) & Uart16550::kLsrDataReady, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, UartTriggerTest,
                         ::testing::Values(TriggerCase{0x01, 1}, TriggerCase{0x41, 4},
                                           TriggerCase{0x81, 8}, TriggerCase{0xC1, 14}),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.level);
                         });

TEST_F(UartTest, FifoHoldsSixteenBytesInOrderAndCountsTheSeventeenthAsOverrun) {
  Out(Reg::IirFcr, 0x07);
  std::string bytes;
  for (int i = 0; i < 17; ++i) bytes += static_cast<char>('a' + i);
  Receive(bytes);
  EXPECT_EQ(In(Reg::Lsr) & 0x03, 0x03);
  std::string got;
  while (In(Reg::Lsr) & Uart16550::kLsrDataReady) got += static_cast<char>(In(Reg::RbrThr));
  EXPECT_EQ(got, bytes.substr(0, 16));
}

// LSR bit 7: some byte still in the FIFO came with an error, until the last such byte is read
// or the FIFO cleared.
TEST_F(UartTest, FifoErrorBitLastsWhileAnErroredByteWaits) {
  Out(Reg::IirFcr, 0x01);
  Receive("a");
  uart.ReceiveByte('b', Uart16550::kLsrParity);
  uart.ReceiveByte('c', Uart16550::kLsrFraming);
  Receive("d");
  EXPECT_EQ(In(Reg::Lsr) & Uart16550::kLsrFifoError, Uart16550::kLsrFifoError);
  In(Reg::RbrThr);                                                               // a
  In(Reg::RbrThr);                                                               // b
  EXPECT_EQ(In(Reg::Lsr) & Uart16550::kLsrFifoError, Uart16550::kLsrFifoError);  // c waits
  In(Reg::RbrThr);                                                               // c
  EXPECT_EQ(In(Reg::Lsr) & Uart16550::kLsrFifoError, 0);
  uart.ReceiveByte('e', Uart16550::kLsrBreak);
  Out(Reg::IirFcr, 0x03);  // clear receive
  EXPECT_EQ(In(Reg::Lsr) & Uart16550::kLsrFifoError, 0);
}

TEST_F(UartTest, FifoControlClearsAndSwitchingOffEmpties) {
  Out(Reg::IirFcr, 0x01);
  Receive("abc");
  Out(Reg::IirFcr, 0x03);  // clear receive
  EXPECT_EQ(In(Reg::Lsr) & Uart16550::kLsrDataReady, 0);
  Receive("d");
  Out(Reg::IirFcr, 0x00);
  EXPECT_EQ(In(Reg::IirFcr), 0x01);
  EXPECT_EQ(In(Reg::Lsr) & Uart16550::kLsrDataReady, 0);
}

TEST_F(UartTest, LoopbackTurnsTheOutputsBackAndSilencesTheLine) {
  Out(Reg::Mcr, Uart16550::kMcrLoop | Uart16550::kMcrRts | Uart16550::kMcrOut2);
  EXPECT_FALSE(side.rts);
  EXPECT_EQ(In(Reg::Msr) & 0xF0, Uart16550::kMsrCts | Uart16550::kMsrDcd);
  Out(Reg::Mcr, Uart16550::kMcrLoop | Uart16550::kMcrDtr | Uart16550::kMcrOut1);
  EXPECT_EQ(In(Reg::Msr) & 0xF0, Uart16550::kMsrDsr | Uart16550::kMsrRi);
  Out(Reg::RbrThr, 0x55);
  EXPECT_TRUE(side.sent.empty());
  EXPECT_EQ(In(Reg::RbrThr), 0x55);
}

struct ClassCase {
  UartClass uartClass;
  uint8_t scratchBack;  // after writing F0h
  uint8_t iirAfterFifoOn;
};

class UartClassTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(UartClassTest, DetectionProbesSeeEachClass) {
  const ClassCase c = GetParam();
  Uart16550 uart(c.uartClass);
  uart.WritePort(static_cast<uint16_t>(Reg::Scr), 0xF0);
  EXPECT_EQ(uart.ReadPort(static_cast<uint16_t>(Reg::Scr)), c.scratchBack);
  uart.WritePort(static_cast<uint16_t>(Reg::IirFcr), 0xC1);
  EXPECT_EQ(uart.ReadPort(static_cast<uint16_t>(Reg::IirFcr)), c.iirAfterFifoOn);
  uart.WritePort(static_cast<uint16_t>(Reg::IirFcr), 0x00);
  EXPECT_EQ(uart.ReadPort(static_cast<uint16_t>(Reg::IirFcr)), 0x01);
}

INSTANTIATE_TEST_SUITE_P(Classes, UartClassTest,
                         ::testing::Values(ClassCase{UartClass::k8250B, 0xFF, 0x01},
                                           ClassCase{UartClass::k16450, 0xF0, 0x01},
                                           ClassCase{UartClass::k16550, 0xF0, 0x81},
                                           ClassCase{UartClass::k16550A, 0xF0, 0xC1}),
                         [](const auto& info) { return "Class" + std::to_string(info.index); });

TEST(UartFirst16550, ItsFifoDoesNotBuffer) {
  Uart16550 uart(UartClass::k16550);
  uart.WritePort(static_cast<uint16_t>(Reg::IirFcr), 0xC1);
  uart.ReceiveByte('a');
  EXPECT_FALSE(uart.CanReceive());
}

}  // namespace
}  // namespace platform::host
