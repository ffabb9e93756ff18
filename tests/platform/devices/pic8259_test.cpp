// The interrupt controller pair: masks, priorities, end of interrupt and the cascade.
#include "platform/linux/machine/pic8259.h"

#include <gtest/gtest.h>

namespace platform::host {
namespace {

TEST(Pic8259, PowerOnResetClearsEverything) {
  Pic8259 pic;
  pic.WritePort(1, 0x55);
  pic.SetInput(3, true);
  pic.Reset();
  EXPECT_EQ(pic.Imr(), 0);
  EXPECT_EQ(pic.Irr(), 0);
  EXPECT_EQ(pic.Isr(), 0);
  EXPECT_FALSE(pic.Output());
}

TEST(PicPair, TheBiosLeavesVectorBasesAndMasks) {
  PicPair pics;
  EXPECT_EQ(pics.Master().VectorBase(), 0x08);
  EXPECT_EQ(pics.Slave().VectorBase(), 0x70);
  EXPECT_EQ(pics.Master().ReadPort(1), PicPair::kBiosMasterMask);
  EXPECT_EQ(pics.Slave().ReadPort(1), PicPair::kBiosSlaveMask);
  EXPECT_FALSE(pics.Master().AutoEoi());
}

// The CPU samples its INTR pin, not the controller: the pin must follow INT through every
// change, a slave's request coming through the cascade included.
TEST(PicPair, TheWiredIntrPinFollowsTheMastersInt) {
  PicPair pics;
  constexpr uint8_t kIntr = 0x02, kOtherPins = 0x05;
  uint8_t pins = kIntr | kOtherPins;
  auto intr = [&pins] { return (pins & kIntr) != 0; };
  pics.WireInterruptLine(&pins, kIntr);
  EXPECT_FALSE(intr());  // wiring gives the pin INT's level as it is
  pics.Master().WritePort(1, 0x00);
  pics.Slave().WritePort(1, 0x00);
  pics.SetIrq(4, true);
  EXPECT_TRUE(intr());
  EXPECT_EQ(pics.Acknowledge(), 0x0C);
  EXPECT_FALSE(intr());  // in service: nothing else to ask for
  pics.SetIrq(10, true);
  EXPECT_TRUE(intr());  // IRQ 2's priority is above IRQ 4's in service
  EXPECT_EQ(pics.Acknowledge(), 0x72);
  EXPECT_FALSE(intr());
  EXPECT_EQ(pins & kOtherPins, kOtherPins);  // the CPU's other pins are not INT's
  pics.WireInterruptLine(nullptr, kIntr);
  pics.Master().WritePort(0, 0x20);
  pics.Master().WritePort(0, 0x20);
  pics.SetIrq(3, true);
  EXPECT_TRUE(pics.InterruptRequested());
  EXPECT_FALSE(intr());  // no longer wired
}

TEST(PicPair, AMaskedRequestWaitsInIrrUntilUnmasked) {
  PicPair pics;
  pics.SetIrq(4, true);
  EXPECT_EQ(pics.Master().ReadPort(0) & 0x10, 0x10);  // IRR is read by default
  EXPECT_FALSE(pics.InterruptRequested());
  EXPECT_EQ(pics.Acknowledge(), -1);
  pics.Master().WritePort(1, PicPair::kBiosMasterMask & ~0x10);
  EXPECT_TRUE(pics.InterruptRequested());
  EXPECT_EQ(pics.Acknowledge(), 0x0C);
  pics.Master().WritePort(0, 0x0B);  // OCW3: read ISR
  EXPECT_EQ(pics.Master().ReadPort(0), 0x10);
  pics.Master().WritePort(0, 0x20);  // non-specific EOI
  EXPECT_EQ(pics.Master().ReadPort(0), 0x00);
}

TEST(PicPair, RequestsAreEdgeTriggered) {
  PicPair pics;
  pics.Master().WritePort(1, 0x00);
  pics.SetIrq(3, true);
  EXPECT_EQ(pics.Acknowledge(), 0x0B);
  pics.Master().WritePort(0, 0x20);
  // The line stayed high: no new edge, no new request.
  EXPECT_FALSE(pics.InterruptRequested());
  pics.SetIrq(3, false);
  pics.SetIrq(3, true);
  EXPECT_TRUE(pics.InterruptRequested());
}

TEST(PicPair, HigherPrioritiesNestAndLowerOnesWaitForTheEoi) {
  PicPair pics;
  pics.Master().WritePort(1, 0x00);
  pics.SetIrq(4, true);
  EXPECT_EQ(pics.Acknowledge(), 0x0C);
  pics.SetIrq(5, true);
  EXPECT_FALSE(pics.InterruptRequested());  // IRQ 5 is below IRQ 4 in service
  pics.SetIrq(3, true);
  EXPECT_TRUE(pics.InterruptRequested());
  EXPECT_EQ(pics.Acknowledge(), 0x0B);
  pics.Master().WritePort(0, 0x20);  // ends IRQ 3, the highest in service
  EXPECT_FALSE(pics.InterruptRequested());
  pics.Master().WritePort(0, 0x64);  // specific EOI for IRQ 4
  EXPECT_EQ(pics.Acknowledge(), 0x0D);
}

TEST(PicPair, ANewEdgeOnTheLineInServiceWaitsForItsEoi) {
  PicPair pics;
  pics.Master().WritePort(1, 0x00);
  pics.SetIrq(0, true);
  EXPECT_EQ(pics.Acknowledge(), 0x08);
  pics.SetIrq(0, false);
  pics.SetIrq(0, true);
  EXPECT_FALSE(pics.InterruptRequested());  // equal priority does not nest
  EXPECT_EQ(pics.Master().Irr(), 0x01);
  pics.Master().WritePort(0, 0x60);  // specific EOI for IRQ 0
  EXPECT_EQ(pics.Acknowledge(), 0x08);
}

TEST(PicPair, SlaveRequestsComeThroughTheCascade) {
  PicPair pics;
  pics.Slave().WritePort(1, static_cast<uint8_t>(~(1 << 2)));  // IRQ 10
  pics.SetIrq(10, true);
  EXPECT_TRUE(pics.InterruptRequested());  // the BIOS leaves the cascade open
  pics.Master().WritePort(1, 0xFF);        // the cascade masked on the master
  EXPECT_FALSE(pics.InterruptRequested());
  pics.Master().WritePort(1, 0xFB);
  EXPECT_EQ(pics.Acknowledge(), 0x72);
  EXPECT_EQ(pics.Slave().Isr(), 0x04);
  EXPECT_EQ(pics.Master().Isr(), 0x04);
  pics.SetIrq(11, true);
  pics.Slave().WritePort(1, 0xF3);
  EXPECT_FALSE(pics.InterruptRequested());  // IRQ 11 waits for the end of IRQ 10
  pics.Slave().WritePort(0, 0x20);
  pics.Master().WritePort(0, 0x20);
  EXPECT_EQ(pics.Acknowledge(), 0x73);
}

// The master latched the slave's INT edge; the slave's request is gone by INTA.
TEST(PicPair, ASlaveRequestWithdrawnBeforeTheAcknowledgeIsSpuriousIr7) {
  PicPair pics;
  pics.Slave().WritePort(1, static_cast<uint8_t>(~(1 << 4)));  // IRQ 12
  pics.SetIrq(12, true);
  pics.Slave().WritePort(1, 0xFF);
  EXPECT_TRUE(pics.InterruptRequested());
  EXPECT_EQ(pics.Acknowledge(), 0x77);
  EXPECT_EQ(pics.Slave().Isr(), 0x00);
  EXPECT_EQ(pics.Master().Isr(), 0x04);
}

// The master's IRQ 2 is the slave's output: a card's IRQ 2 line arrives as IRQ 9, which the
// BIOS leaves unmasked, behind the master's mask bit 2 as a PC driver expects.
TEST(PicPair, TheBusIrq2ArrivesAsIrq9) {
  PicPair pics;
  pics.SetIrq(2, true);
  EXPECT_EQ(pics.Slave().Irr(), 0x02);
  EXPECT_EQ(pics.Master().Irr(), 0x04);
  pics.Master().WritePort(1, PicPair::kBiosMasterMask | 0x04);
  EXPECT_FALSE(pics.InterruptRequested());
  pics.Master().WritePort(1, PicPair::kBiosMasterMask);
  EXPECT_EQ(pics.Acknowledge(), 0x71);
  pics.Slave().WritePort(0, 0x20);
  pics.Master().WritePort(0, 0x20);
  pics.SetIrq(2, false);
  pics.SetIrq(2, true);  // a second edge is a second interrupt
  EXPECT_EQ(pics.Acknowledge(), 0x71);
}

TEST(PicPair, ReinitialisationMovesTheVectorBase) {
  PicPair pics;
  Pic8259& master = pics.Master();
  master.WritePort(0, 0x13);  // ICW1: single, ICW4 needed
  master.WritePort(1, 0x50);  // ICW2
  master.WritePort(1, 0x03);  // ICW4: auto EOI
  EXPECT_EQ(master.VectorBase(), 0x50);
  EXPECT_TRUE(master.AutoEoi());
  EXPECT_EQ(master.Imr(), 0x00);
  master.SetInput(1, true);
  EXPECT_EQ(master.Acknowledge(), 1);
  EXPECT_EQ(master.Isr(), 0x00);
}

}  // namespace
}  // namespace platform::host
