#include "platform/linux/machine/port_bus.h"
#include "platform/linux/testing/dos_test_hooks.h"
#include "platform/memory.h"
#include "tests/comm/port_fixture.h"

namespace vaskor::testing {
namespace {

using UartOpenClose = PortTest;

TEST_F(UartOpenClose, FailuresLeaveNoPort) {
  WireTestLine(1);
  const struct {
    uint8_t comIndex;
    uint16_t inSize, outSize, expected;
  } cases[] = {
      {0, 9, 100, kBadRange},
      {0, 100, 65522, kBadRange},
      {2, 100, 100, kNoUart},
      {9, 100, 100, kNoUart},  // beyond the tables: no address, no chip
  };
  for (const auto& c : cases) {
    port = reinterpret_cast<PortRecord*>(1);
    EXPECT_FALSE(OpenPort(port, c.comIndex, c.inSize, c.outSize));
    EXPECT_EQ(CommStatus, c.expected) << int(c.comIndex) << " " << c.inSize;
    EXPECT_EQ(port, nullptr);
  }
  for (int slot = 1; slot <= kRegistrySlots; ++slot) EXPECT_EQ(PortRegistry[slot], nullptr);
}

// A device at a port's address that is not a UART: its registers read fixed values, but
// for the interrupt enable register, which holds what is written when ierHolds.
class NotAUart : public platform::host::PortDevice {
 public:
  NotAUart(uint8_t ier, uint8_t iir, bool ierHolds) : ier_(ier), iir_(iir), holds_(ierHolds) {}
  uint8_t ReadPort(uint16_t offset) override { return offset == 1 ? ier_ : offset == 2 ? iir_ : 0; }
  void WritePort(uint16_t offset, uint8_t value) override {
    if (offset == 1 && holds_) ier_ = value;
  }

 private:
  uint8_t ier_, iir_;
  bool holds_;
};

// A UART passes both probes; a device that passes one of them is no UART.
TEST_F(UartOpenClose, ADeviceThatFailsEitherProbeIsNoUart) {
  const struct {
    const char* name;
    uint8_t ier, iir;
    bool ierHolds;
  } cases[] = {
      {"reads like a UART but holds nothing written", 0x0F, 0x01, false},
      {"holds what is written but its identification is no UART's", 0x00, 0x31, true},
  };
  for (const auto& c : cases) {
    NotAUart device(c.ier, c.iir, c.ierHolds);
    platform::host::MapPorts(0x300, 8, &device);
    SetPortResources(1, 0x300, 5, 0);
    port = reinterpret_cast<PortRecord*>(1);
    EXPECT_FALSE(OpenPort(port, 1, 100, 100)) << c.name;
    EXPECT_EQ(CommStatus, kNoUart) << c.name;
    EXPECT_EQ(port, nullptr);
    platform::host::UnmapPorts(&device);
  }
}

TEST_F(UartOpenClose, EightPortsAtMost) {
  WireTestLine(1);
  PortRecord* ports[8];
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(OpenPort(ports[i], 0, 10, 10));
    EXPECT_EQ(ports[i]->RegistrySlot, i + 1);
    EXPECT_EQ(ports[i]->InterruptEntry, i + 1);
    EXPECT_EQ(PortRegistry[i + 1], ports[i]);
  }
  EXPECT_FALSE(OpenPort(port, 0, 10, 10));
  EXPECT_EQ(CommStatus, kNoFreeSlot);
  EXPECT_EQ(port, nullptr);
  ClosePort(ports[2]);
  ASSERT_TRUE(OpenPort(port, 0, 10, 10));  // the freed pair is taken again
  EXPECT_EQ(port->RegistrySlot, 3);
  ClosePort(port);
  for (int i = 7; i >= 0; --i) {
    if (i != 2) ClosePort(ports[i]);
  }
}

TEST_F(UartOpenClose, OpenKeepsTheLineAndHooksTheInterrupt) {
  const platform::InterruptHandler bios = platform::GetVector(0x0C);
  OpenCom1();
  EXPECT_EQ(port->Options, kUartOpenOptions);
  EXPECT_EQ(port->Baud, 38400);  // as the BBS left the chip
  EXPECT_EQ(port->DataBits, 8);
  EXPECT_EQ(port->Parity, 0);
  EXPECT_EQ(port->StopBits, 1);
  EXPECT_EQ(port->Irq, 4);
  EXPECT_EQ(port->Vector, 0x0C);
  EXPECT_NE(platform::GetVector(0x0C), bios);
  EXPECT_EQ(port->OpenState.OldVector, bios);
  EXPECT_EQ(Reg(1), 0x0D);                      // received data, line and modem status
  EXPECT_EQ(Reg(4) & 0x0B, 0x0B);               // DTR, RTS and OUT2
  EXPECT_EQ(platform::InPort(0x21) & 0x10, 0);  // IRQ 4 unmasked
  EXPECT_TRUE(line->Dtr());
  EXPECT_TRUE(line->Rts());
}

// The registers and the vector come back as the BBS left them.
TEST_F(UartOpenClose, CloseRestoresWhatOpenFound) {
  const platform::InterruptHandler bios = platform::GetVector(0x0C);
  OpenCom1();
  ClearPortOptions(port, kOptDropOnClose);  // as the kit does
  SetLine(port, 2400, 2, 7, 1);
  SetModemControl(port, false, false);
  EnableHardwareFlow(port, 4000, 500, 0x0A);
  ClosePort(port);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(PortRegistry[1], nullptr);
  EXPECT_EQ(platform::GetVector(0x0C), bios);
  const uint16_t base = 0x3F8;
  EXPECT_EQ(platform::InPort(base + 3), 0x03);
  EXPECT_EQ(platform::InPort(base + 4), 0x0B);
  EXPECT_EQ(platform::InPort(base + 1), 0x00);
  platform::OutPort(base + 3, 0x83);
  EXPECT_EQ(platform::InPort(base), 3);  // 38400 bit/s
  platform::OutPort(base + 3, 0x03);
  EXPECT_TRUE(line->Dtr());
}

// Whatever rate the BBS left the chip at comes back, the divisor's high byte too.
TEST_F(UartOpenClose, CloseGivesBackTheBbsRate) {
  for (const uint16_t divisor : {3, 384, 2304}) {  // 38400, 300 and 50 bit/s
    line = &WireTestLine(1);
    platform::OutPort(0x3F8 + 3, 0x83);
    platform::OutPort(0x3F8, divisor & 0xFF);
    platform::OutPort(0x3F8 + 1, divisor >> 8);
    platform::OutPort(0x3F8 + 3, 0x03);
    ASSERT_TRUE(OpenPort(port, 0, 100, 100));
    ClearPortOptions(port, kOptDropOnClose);
    SetLine(port, 9600, 0, 8, 1);
    ClosePort(port);
    platform::OutPort(0x3F8 + 3, 0x83);
    EXPECT_EQ(platform::InPort(0x3F8) | platform::InPort(0x3F8 + 1) << 8, divisor);
    platform::OutPort(0x3F8 + 3, 0x03);
  }
}

TEST_F(UartOpenClose, CloseWithoutRestoreKeepsTheLineButGivesTheVectorBack) {
  const platform::InterruptHandler bios = platform::GetVector(0x0C);
  OpenCom1();
  ClearPortOptions(port, kOptRestoreOnClose | kOptDropOnClose);
  SetLine(port, 2400, 0, 8, 1);
  ClosePort(port);
  EXPECT_EQ(platform::GetVector(0x0C), bios);
  EXPECT_EQ(platform::InPort(0x3F8 + 4) & kMcrOut2, 0);
  EXPECT_TRUE(line->Dtr());  // the lines stay up
  platform::OutPort(0x3F8 + 3, 0x83);
  EXPECT_EQ(platform::InPort(0x3F8), 48);
  platform::OutPort(0x3F8 + 3, 0x03);
}

TEST_F(UartOpenClose, DropOnCloseLowersTheLines) {
  OpenCom1();
  ClearPortOptions(port, kOptRestoreOnClose);
  ASSERT_TRUE(PortOptionsSet(port, kOptDropOnClose));
  ClosePort(port);
  EXPECT_EQ(platform::InPort(0x3F8 + 4), 0);
  EXPECT_FALSE(line->Dtr());
  EXPECT_FALSE(line->Rts());
}

TEST_F(UartOpenClose, OpenPortFullSetsLineOptionsAndLines) {
  line = &WireTestLine(1);
  ASSERT_TRUE(OpenPortFull(port, 0, 9600, 1, 7, 2, 100, 100, 0x0040));
  EXPECT_EQ(port->Options, 0x0040);
  EXPECT_EQ(platform::InPort(0x3F8 + 3), 0x08 | 0x02 | 0x04);
  EXPECT_EQ(platform::InPort(0x3F8 + 4), 0x0B);
  ClosePort(port);

  ASSERT_TRUE(OpenPortFull(port, 0, 9600, 0, 8, 1, 100, 100, 0x0000));
  EXPECT_FALSE(line->Dtr());
  EXPECT_FALSE(line->Rts());
  ClosePort(port);

  const platform::InterruptHandler bios = platform::GetVector(0x0C);
  EXPECT_FALSE(OpenPortFull(port, 0, 200000, 0, 8, 1, 100, 100, 0x0040));
  EXPECT_EQ(CommStatus, 18903);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(PortRegistry[1], nullptr);
  EXPECT_EQ(platform::GetVector(0x0C), bios);
}

// However the program ends, the exit chain closes what is still open.
TEST_F(UartOpenClose, CloseAllPortsClosesThroughEachPortsOwnClose) {
  const platform::InterruptHandler bios = platform::GetVector(0x0C);
  OpenCom1();
  CloseAllPorts();
  for (int slot = 1; slot <= kRegistrySlots; ++slot) EXPECT_EQ(PortRegistry[slot], nullptr);
  EXPECT_EQ(platform::GetVector(0x0C), bios);
  port = nullptr;  // freed by the exit step
}

// A shell puts the port aside: interrupts off and the BBS's vector back, then resumes.
TEST_F(UartOpenClose, SuspendAndResumeAroundAShell) {
  const platform::InterruptHandler bios = platform::GetVector(0x0C);
  OpenCom1();
  const platform::InterruptHandler ours = platform::GetVector(0x0C);
  UartState saved;
  SavePortState(port, saved);
  DeactivatePort(port, true);
  EXPECT_EQ(platform::GetVector(0x0C), bios);
  EXPECT_EQ(Reg(1), 0);
  line->SendToDevice("x");
  Pump();
  EXPECT_FALSE(CharReady(port));
  // The shell's program loops the chip back onto a full receiver: an overrun is latched.
  platform::OutPort(0x3F8 + 4, 0x10);
  platform::OutPort(0x3F8, 'z');
  RestorePortState(port, saved);
  // The overrun is the driver's to report, and the chip is given back without it: no line
  // status interrupt waits for whoever has the port next.
  EXPECT_EQ(port->LineStatusImage & 0x02, 0x02);
  EXPECT_EQ(Reg(2) & 0x0F, 0x01);
  ActivatePort(port, true);
  EXPECT_EQ(platform::GetVector(0x0C), ours);
  line->SendToDevice("y");
  Pump();
  EXPECT_EQ(ReadAll().back(), 'y');
}

TEST_F(UartOpenClose, SecondControllerBitFollowsTheIrq) {
  SetPortResources(0, 0, 10, 0);
  TestLineOptions options;
  options.irq = 10;
  OpenCom1(options);
  EXPECT_TRUE(PortOptionsSet(port, kOptSecondPic));
  ClearPortOptions(port, 0xFFFF);
  EXPECT_EQ(port->Options, kOptSecondPic);
  EXPECT_EQ(platform::InPort(0xA1) & 0x04, 0);  // IRQ 10 unmasked
  EXPECT_EQ(platform::InPort(0x21) & 0x04, 0);  // and the cascade
  line->SendToDevice("via the slave");
  Pump();
  EXPECT_EQ(ReadAll(), "via the slave");
  ClosePort(port);

  SetPortResources(0, 0, 4, 0);
  OpenCom1();
  SetPortOptions(port, 0xFFFF);
  EXPECT_FALSE(PortOptionsSet(port, kOptSecondPic));
}

// A card on IRQ 2 of an AT raises IRQ 9; the BIOS ends it at the slave and hands it to the
// driver's INT 0Ah, which ends it at the master. Every byte comes, not only the first.
TEST_F(UartOpenClose, Irq2ArrivesAsOnAnAt) {
  SetPortResources(0, 0, 2, 0);
  TestLineOptions options;
  options.irq = 2;
  OpenCom1(options);
  EXPECT_EQ(port->Vector, 0x0A);
  EXPECT_FALSE(PortOptionsSet(port, kOptSecondPic));
  for (const char* text : {"first", "second", "third"}) {
    line->SendToDevice(text);
    Pump();
    EXPECT_EQ(ReadAll(), text);
  }
  Send("out and back");
  Wait();
  EXPECT_EQ(line->TakeSent(), "out and back");
  platform::OutPort(0x20, 0x0B);  // OCW3: read ISR
  platform::OutPort(0xA0, 0x0B);
  EXPECT_EQ(platform::InPort(0x20), 0x00);
  EXPECT_EQ(platform::InPort(0xA0), 0x00);
  platform::OutPort(0x20, 0x0A);
  platform::OutPort(0xA0, 0x0A);
  ClosePort(port);
  SetPortResources(0, 0, 4, 0);
}

}  // namespace
}  // namespace vaskor::testing

namespace vaskor::testing {
namespace {

TEST_F(UartOpenClose, HeapExhaustionGivesCodeEightAndLeaksNothing) {
  line = &WireTestLine(1);
  void* room = nullptr;
  ASSERT_TRUE(TryAlloc(room, sizeof(PortRecord)));
  HeapHog hog;
  ASSERT_FALSE(hog.blocks.empty());
  EXPECT_FALSE(OpenPort(port, 0, 100, 100));
  EXPECT_EQ(CommStatus, kNoMemory);
  EXPECT_EQ(port, nullptr);

  // Room for the record only: the rings fail, and the record goes back.
  FreeBlock(room, sizeof(PortRecord));
  EXPECT_FALSE(OpenPort(port, 0, 5000, 5000));
  EXPECT_EQ(CommStatus, kNoMemory);
  EXPECT_TRUE(TryAlloc(room, sizeof(PortRecord)));
  FreeBlock(room, sizeof(PortRecord));
  hog.FreeAll();
  // A close gives back the record and both rings.
  const auto before = platform::host::HeapFreeBlocks();
  EXPECT_TRUE(OpenPort(port, 0, 5000, 5000));
  ClosePort(port);
  EXPECT_EQ(platform::host::HeapFreeBlocks(), before);
  EXPECT_TRUE(OpenPort(port, 0, 5000, 5000));
}

}  // namespace
}  // namespace vaskor::testing
