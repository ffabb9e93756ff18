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

// Each byte the program queues reaches the line as it is queued, whatever the program does
// next: nothing waits for the program to wait. Once the ring is empty the routine has
// switched the transmit interrupt off.
TEST_F(UartTransmit, QueuedBytesReachTheLineAtOnce) {
  OpenCom1();
  Wait();
  line->TakeSent();
  const std::string text = "Press any key to resume\r\n";
  for (size_t i = 0; i < text.size(); ++i) {
    PutChar(port, uint8_t(text[i]));
    EXPECT_EQ(line->TakeSent(), text.substr(i, 1)) << i;
  }
  EXPECT_EQ(port->OutCount, 0);
  EXPECT_EQ(port->TransmitArmed, 0);
}

// The kit's hang-up: what it queued (the time limit's text, the sysop's goodbye) is on the
// line before DTR falls, on every class of chip, and none of it is left for after.
TEST_F(UartTransmit, BytesQueuedBeforeAHangUpReachTheLineBeforeDtrFalls) {
  const std::string text = "Your time is up. Goodbye!\r\n";
  for (const char* model : {"16550a", "16450", "8250b"}) {
    SCOPED_TRACE(model);
    InitSerialLibrary();
    OpenCom1(UartOfClass(model));
    line->TakeSent();
    for (char c : text) {
      while (!TransmitReady(port)) Wait();
      PutChar(port, uint8_t(c));
    }
    SetDtr(port, false);
    EXPECT_EQ(line->SentWhenDtrFell(), text);
    EXPECT_EQ(line->TakeSent(), text);
    SetDtr(port, true);
    ClosePort(port);
  }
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
  // Switched to DSR alone, CTS holds nothing any more, high or low.
  EnableHardwareFlow(port, 4000, 500, kHwFlowDsr);
  for (const bool cts : {true, false}) {
    line->SetCts(cts);
    Pump();
    Send("free");
    EXPECT_EQ(line->TakeSent(), "free") << "CTS " << cts;
  }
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
