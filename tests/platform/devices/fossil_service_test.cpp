// The FOSSIL on INT 14h over a test line.
#include <gtest/gtest.h>

#include <string>

#include "platform/cpu.h"
#include "platform/linux/machine/tick_count.h"
#include "platform/linux/testing/test_line.h"
#include "platform/memory.h"

namespace platform {
namespace {

using host::test::TestLine;

// Issues one INT 14h call with the function in AH and returns the registers as the handler left
// them. DX is the port counted from zero, so the default reaches COM1. A function that also takes
// CX, ES or DI needs its own Registers, as the information block test does.
Registers Call(uint8_t ah, uint8_t al = 0, uint16_t dx = 0) {
  Registers regs;
  regs.ax = (ah << 8) | al;
  regs.dx = dx;
  CallInterrupt(0x14, regs);
  return regs;
}

// Only wires the port with the FOSSIL available. The UART keeps the port until the test calls
// function 04h, so nearly every test does that first.
TestLine& FossilLine(int com = 1) {
  host::test::TestLineOptions options;
  options.fossil = true;
  return host::test::WireTestLine(com, options);
}

TEST(Fossil, WithoutItInitialiseFindsNoFossil) {
  host::test::WireTestLine(1);
  EXPECT_NE(Call(0x04).ax, 0x1954);
}

// DX counts from zero, so COM2 is port 1 here. 0x1954 in AX is the sign of a FOSSIL; BL gives the
// highest function number it answers, 0x1B.
TEST(Fossil, InitialiseAnswersForWiredPortsOnly) {
  TestLine& line = FossilLine(2);
  const Registers regs = Call(0x04, 0, 1);
  EXPECT_EQ(regs.ax, 0x1954);
  EXPECT_EQ(regs.bh(), 5);
  EXPECT_EQ(regs.bl(), 0x1B);
  EXPECT_TRUE(line.Dtr());
  EXPECT_NE(Call(0x04, 0, 0).ax, 0x1954);  // COM1 is not wired
  EXPECT_NE(Call(0x04, 0, 7).ax, 0x1954);
}

TEST(Fossil, BytesBothWaysAndTheStatusBits) {
  TestLine& line = FossilLine();
  Call(0x04);
  Registers status = Call(0x03);
  EXPECT_EQ(status.ah() & 0x61, 0x60);  // room, output empty, nothing waiting
  EXPECT_EQ(status.al() & 0x88, 0x88);  // carrier, and bit 3 that is always set
  line.SendToDevice("hi");
  EXPECT_EQ(Call(0x03).ah() & 0x01, 0x01);
  EXPECT_EQ(Call(0x0C).ax, 'h');  // peek leaves it
  EXPECT_EQ(Call(0x02).al(), 'h');
  EXPECT_EQ(Call(0x02).al(), 'i');
  // Peek does not wait: an empty buffer gives 0xFFFF, which no byte returned with AH zero can
  // equal.
  EXPECT_EQ(Call(0x0C).ax, 0xFFFF);
  Call(0x01, 'A');
  EXPECT_EQ(Call(0x0B, 0xFF).ax, 1);
  EXPECT_EQ(line.TakeSent(), "A\xff");  // the FOSSIL sends bytes as they are
  line.SetCarrier(false);
  EXPECT_EQ(Call(0x03).al() & 0x80, 0);
}

TEST(Fossil, ABusyLineFillsTheBufferThenRefuses) {
  TestLine& line = FossilLine();
  Call(0x04);
  line.SetOutputRoom(0);
  // With no room on the line each accepted byte stays in the buffer, so the count at the first
  // refusal is the buffer's size. The byte sent is the count's low eight bits: number 256 is 0
  // again, hence the & 0xFF below.
  int accepted = 0;
  while (Call(0x0B, static_cast<uint8_t>(accepted)).ax == 1) ++accepted;
  EXPECT_EQ(accepted, 4096);
  EXPECT_EQ(Call(0x03).ah() & 0x60, 0x00);
  line.SetOutputRoom(-1);
  const std::string sent = line.TakeSent();
  ASSERT_EQ(sent.size(), 4096u);
  for (int i = 0; i < accepted; ++i) ASSERT_EQ(static_cast<uint8_t>(sent[i]), i & 0xFF);
}

TEST(Fossil, PurgesEmptyTheBuffers) {
  TestLine& line = FossilLine();
  Call(0x04);
  line.SendToDevice("xyz");
  // With the line blocked, 'q' stays in the output buffer for 09h to discard. Room is given back
  // before the checks, so a byte that survived the purge would show up in TakeSent.
  line.SetOutputRoom(0);
  Call(0x0B, 'q');
  Call(0x0A);
  Call(0x09);
  line.SetOutputRoom(-1);
  EXPECT_EQ(Call(0x03).ah() & 0x41, 0x40);
  EXPECT_EQ(line.TakeSent(), "");
}

TEST(Fossil, TheUartHasThePortUntilInitialiseAndAfterDeinitialise) {
  TestLine& line = FossilLine();
  OutPort(0x3F9, 0x00);
  line.SendToDevice("u");
  EXPECT_EQ(InPort(0x3FD) & 1, 1);  // the UART received it
  EXPECT_EQ(InPort(0x3F8), 'u');
  OutPort(0x3FC, 0x08);  // the UART drops DTR and RTS...
  EXPECT_FALSE(line.Dtr());
  Call(0x04);  // ...and the FOSSIL takes the port with DTR up
  EXPECT_TRUE(line.Dtr());
  line.SendToDevice("f");
  EXPECT_EQ(InPort(0x3FD) & 1, 0);
  EXPECT_EQ(Call(0x02).al(), 'f');
  // The 0x08 written earlier left RTS low, and a low RTS holds the caller's bytes on the line.
  // Raising it before 05h lets the UART receive 'v'.
  OutPort(0x3FC, 0x0B);
  Call(0x05);
  line.SendToDevice("v");
  EXPECT_EQ(InPort(0x3F8), 'v');
  // AX comes back just as it went in: AH 03h, AL 0.
  EXPECT_EQ(Call(0x03).ax, 0x0300);  // not initialised: nothing answers but 04h
}

TEST(Fossil, DtrFollowsFunction6) {
  TestLine& line = FossilLine();
  Call(0x04);
  Call(0x06, 0);
  EXPECT_FALSE(line.Dtr());
  Call(0x06, 1);
  EXPECT_TRUE(line.Dtr());
}

TEST(Fossil, ALongDtrDropHangsUpAndWaitsEndWithTheCarrier) {
  TestLine& line = FossilLine();
  Call(0x04);
  // The ticks are set by hand: 208 - 200 makes a drop of eight, and the hang-up is checked once
  // function 06h has raised DTR again.
  host::PublishTicks(200);
  Call(0x06, 0);
  host::PublishTicks(208);
  Call(0x06, 1);
  EXPECT_TRUE(line.HungUp());
  EXPECT_EQ(Call(0x03).al() & 0x80, 0);
  EXPECT_EQ(Call(0x02).ax, 0x87FF);  // nothing will come: the wait gives up at once
  Call(0x01, 'x');                   // and a waiting send does not hang
}

TEST(Fossil, ObeyingXonXoffHoldsOutputAndKeepsTheCharactersOut) {
  TestLine& line = FossilLine();
  Call(0x04);
  Call(0x0F, 0x01);
  line.SendToDevice("\x13");
  Call(0x03);
  Call(0x0B, 'a');
  EXPECT_EQ(line.TakeSent(), "");
  line.SendToDevice("k\x11");
  Call(0x03);
  EXPECT_EQ(line.TakeSent(), "a");
  EXPECT_EQ(Call(0x02).al(), 'k');
  // 'k' was the only byte to read, so neither 0x13 nor 0x11 entered the input buffer.
  EXPECT_EQ(Call(0x03).ah() & 0x01, 0);
}

TEST(Fossil, RtsDropsWhenTheInputBufferFillsAndRisesWhenItEmpties) {
  TestLine& line = FossilLine();
  Call(0x04);
  Call(0x0F, 0x02);
  // 5000 bytes are more than the 4096 the input buffer holds, so some must stay with the caller
  // until reads make room.
  line.SendToDevice(std::string(5000, 'r'));
  Call(0x03);
  EXPECT_FALSE(line.Rts());
  EXPECT_GT(line.PendingInput(), 0u);  // the rest waits on the caller's side
  for (int i = 0; i < 3500; ++i) Call(0x02);
  EXPECT_TRUE(line.Rts());
  int got = 3500;
  // Status is asked before each read because 02h waits when nothing is there. The 3500 already
  // read plus the 1500 left must make 5000, so none was lost while RTS was low.
  while (Call(0x03).ah() & 0x01) {
    ASSERT_EQ(Call(0x02).al(), 'r');
    ++got;
  }
  EXPECT_EQ(got, 5000);
}

TEST(Fossil, SetLineAnswersAChangedAxAndTheInformationBlockShowsIt) {
  FossilLine();
  Call(0x04);
  // 160 + 24 + 2 = 0xBA. AX goes in as 0x00BA, so a call that left it untouched fails the next
  // check.
  const uint8_t setting = (5 << 5) | (3 << 3) | 2;  // 2400 bit/s, even, 7 data bits
  EXPECT_NE(Call(0x00, setting).ax, setting);
  uint8_t* block = RealPointer(0x2000, 0x0100);
  // Two bytes more than the 19-byte block are filled, and CX offers all 21, so a write past the
  // block's end would show at 0x0113.
  for (int i = 0; i < 21; ++i) block[i] = 0xFF;
  Registers regs;
  regs.ax = 0x1B00;
  regs.cx = 21;
  regs.es = 0x2000;
  regs.di = 0x0100;
  CallInterrupt(0x14, regs);
  EXPECT_EQ(regs.ax, 19);
  EXPECT_EQ(PeekWord(0x2000, 0x0100), 19);
  EXPECT_EQ(PeekByte(0x2000, 0x0102), 5);
  EXPECT_EQ(PeekWord(0x2000, 0x0108), 4096);  // input buffer size
  EXPECT_EQ(PeekWord(0x2000, 0x010A), 4096);  // free
  EXPECT_EQ(PeekWord(0x2000, 0x010C), 4096);  // output buffer size
  EXPECT_EQ(PeekWord(0x2000, 0x010E), 4096);  // free
  EXPECT_EQ(PeekByte(0x2000, 0x0112), setting);
  EXPECT_EQ(PeekByte(0x2000, 0x0113), 0xFF);  // past the block: untouched
  // The identification is a far pointer, offset word first, to a zero-terminated string.
  const uint16_t ident_offset = PeekWord(0x2000, 0x0104);
  const uint16_t ident_segment = PeekWord(0x2000, 0x0106);
  EXPECT_NE(std::string(reinterpret_cast<char*>(RealPointer(ident_segment, ident_offset))), "");
}

}  // namespace
}  // namespace platform
