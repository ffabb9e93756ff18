#include "comm/uart_driver.h"
#include "tests/comm/port_fixture.h"

namespace vaskor::testing {
namespace {

using UartTransmit = PortTest;

TEST_F(UartTransmit, QueuedBytesLeaveInOrder) {
  for (const char* model : {"16550a", "16450", "8250b"}) {
    InitSerialLibrary();
    OpenCom1(UartOfClass(model), 100, 100);
    if (std::string(model) == "16550a") SetFifo(port->BaseAddress, true, 8);
    line->TakeSent();
    std::string text;
    for (int i = 0; i < 250; ++i) text += char(i);
    // In pieces that fit the ring, the program waiting between them as the kit's writers do
    // when the ring is full: the ring wraps twice.
    for (size_t at = 0; at < text.size(); at += 50) {
      Send(text.substr(at, 50));
      Wait();
    }
    EXPECT_EQ(line->TakeSent(), text) << model;
    EXPECT_EQ(port->OutCount, 0);
    EXPECT_EQ(port->TransmitArmed, 0) << model;  // the transmit interrupt is off again
    ClosePort(port);
  }
}

// What the program queues between two waits goes in one pass of the interrupt routine, not
// in one interrupt a byte: the first byte at once, the rest when the program waits.
TEST_F(UartTransmit, BytesQueuedBetweenWaitsLeaveInOnePass) {
  OpenCom1();
  static platform::InterruptHandler driver;
  static int passes;
  driver = platform::GetVector(port->Vector);
  passes = 0;
  platform::SetVector(port->Vector, [] {
    ++passes;
    driver();
  });
  Wait();
  line->TakeSent();
  Send("Press any key to resume\r\n");
  EXPECT_EQ(line->TakeSent(), "P");
  const int beforeTheWait = passes;
  Wait();
  EXPECT_EQ(line->TakeSent(), "ress any key to resume\r\n");
  // One pass sends them all; the edges its own writes raised may call it once more, to find
  // nothing to do.
  EXPECT_LE(passes - beforeTheWait, 2);
  EXPECT_LE(passes, 4);  // for 25 bytes
  EXPECT_EQ(port->OutCount, 0);
  EXPECT_EQ(port->TransmitArmed, 0);  // the routine switched the transmit interrupt off
}

// PutChar gives the interrupt flag back as it found it, whether it starts an idle transmitter
// or queues behind a busy one.
TEST_F(UartTransmit, PutCharGivesTheInterruptFlagBack) {
  OpenCom1();
  for (const bool enabled : {true, false}) {
    Wait();
    line->TakeSent();
    ASSERT_EQ(port->TransmitterIdle, 1);
    if (!enabled) platform::DisableInterrupts();
    PutChar(port, 'a');
    EXPECT_EQ(platform::InterruptsEnabled(), enabled);
    PutChar(port, 'b');
    EXPECT_EQ(platform::InterruptsEnabled(), enabled);
    // The kick armed the transmit interrupt; with interrupts off the routine has not run.
    if (!enabled) {
      EXPECT_EQ(port->TransmitArmed, 1);
    }
    platform::EnableInterrupts();
    Wait();
    EXPECT_EQ(line->TakeSent(), "ab") << enabled;
  }
}

// A line that takes nothing leaves the bytes queued; a full ring drops the next one.
TEST_F(UartTransmit, FullRingDropsAndBufferStatusCounts) {
  OpenCom1({}, 50, 20);
  line->SetOutputRoom(0);
  Send("0123456789012345678901");
  EXPECT_EQ(CommStatus, 12921);
  EXPECT_FALSE(TransmitReady(port));
  line->SendToDevice("abc");
  Pump();
  uint16_t inFree, outFree, inUsed, outUsed;
  GetBufferStatus(port, inFree, outFree, inUsed, outUsed);
  EXPECT_EQ(inFree, 47);
  EXPECT_EQ(inUsed, 3);
  EXPECT_EQ(outFree, 0);
  EXPECT_EQ(outUsed, 20);
  line->SetOutputRoom(-1);
  Pump();
  EXPECT_EQ(line->TakeSent(), "012345678901234567890");  // the one in the chip and twenty
  GetBufferStatus(port, inFree, outFree, inUsed, outUsed);
  EXPECT_EQ(outFree, 20);
  EXPECT_EQ(outUsed, 0);
}

TEST_F(UartTransmit, FlushOutputDiscardsTheQueue) {
  OpenCom1({}, 50, 20);
  line->SetOutputRoom(0);
  Send("abcdef");
  FlushOutput(port);
  EXPECT_EQ(port->OutCount, 0);
  EXPECT_TRUE(TransmitReady(port));
  line->SetOutputRoom(-1);
  Pump();
  EXPECT_EQ(line->TakeSent(), "a");  // only what the chip held
}

// CTS low holds our output; raising it restarts the sending from the interrupt routine.
TEST_F(UartTransmit, CtsHoldsAndReleasesOutput) {
  OpenCom1();
  EnableHardwareFlow(port, 4000, 500, 0x0A);
  line->TakeSent();
  line->SetCts(false);
  Pump();
  Send("held");
  EXPECT_EQ(line->TakeSent(), "");
  EXPECT_EQ(GetHardwareFlowState(port), 2);
  line->SetCts(true);
  Pump();
  EXPECT_EQ(line->TakeSent(), "held");
  EXPECT_EQ(GetHardwareFlowState(port), 1);
}

// Obeying the caller: XOFF stops our output, XON restarts it; neither reaches the ring.
TEST_F(UartTransmit, XonXoffFromTheCaller) {
  OpenCom1();
  SetSoftwareFlow(port, true, 0, 0, 2);
  line->TakeSent();
  line->SendToDevice("\x13");
  Pump();
  EXPECT_EQ(GetSoftwareFlowState(port), 2);
  Send("wait");
  EXPECT_EQ(line->TakeSent(), "");
  line->SendToDevice("k\x11");
  Pump();
  EXPECT_EQ(line->TakeSent(), "wait");
  EXPECT_EQ(ReadAll(), "k");
  EXPECT_EQ(GetSoftwareFlowState(port), 1);

  line->SendToDevice("\x13");
  Pump();
  Send("forced");
  SetFlowChars(port, 0x11, 0x13, true);
  Wait();
  EXPECT_EQ(line->TakeSent(), "forced");
  SetFlowChars(port, 'a', 'a', false);  // equal characters are refused
  EXPECT_EQ(port->XonChar, 0x11);
  EXPECT_EQ(port->XoffChar, 0x13);

  SetSoftwareFlow(port, false, 0, 0, 0);
  line->SendToDevice("\x13\x11");
  Pump();
  EXPECT_EQ(ReadAll(), "\x13\x11");  // plain bytes once flow control is off
}

// An XON owed to the caller survives a flush of both rings.
TEST_F(UartTransmit, FlushingBothRingsKeepsTheOwedXon) {
  OpenCom1({}, 100, 100);
  EnableHardwareFlow(port, 0, 0, 0x08);
  SetSoftwareFlow(port, true, 20, 10, 1);
  line->TakeSent();
  line->SetCts(false);
  line->SendToDevice(std::string(25, 'x'));
  Pump();
  EXPECT_EQ(line->TakeSent(), "\x13");  // XOFF goes out whatever CTS says
  Send("q");
  FlushBuffers(port, true, true);
  line->SetCts(true);
  Pump();
  EXPECT_EQ(line->TakeSent(), "\x11");
}

}  // namespace
}  // namespace vaskor::testing
