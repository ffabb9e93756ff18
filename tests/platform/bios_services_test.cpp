// The BIOS and multiplex services the kit calls: the configuration table and model byte,
// the time-slice releases on the test clock, and the EGA information.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/memory.h"

namespace {

TEST(BiosServices, ConfigurationTableOfAnAtClassMachine) {
  EXPECT_EQ(platform::PeekByte(0xF000, 0xFFFE), 0xFC);
  platform::Registers regs;
  regs.set_ah(0xC0);
  platform::CallInterrupt(0x15, regs);
  EXPECT_FALSE(regs.carry);
  EXPECT_EQ(regs.ah(), 0);
  ASSERT_NE(regs.es, 0);
  EXPECT_EQ(platform::PeekWord(regs.es, regs.bx), 8);  // table length
  EXPECT_EQ(platform::PeekByte(regs.es, regs.bx + 2), 0xFC);
  EXPECT_EQ(platform::PeekByte(regs.es, regs.bx + 3), 0x01);
}

TEST(BiosServices, TimeSliceReleasesWaitForTheNextTick) {
  platform::host::SetTestClock(2026, 12, 23, 9, 0, 0);
  const uint32_t start = platform::ReadTickCount();
  platform::Registers bios;
  bios.ax = 0x1000;
  platform::CallInterrupt(0x15, bios);
  EXPECT_EQ(platform::ReadTickCount(), start + 1);
  platform::Registers multiplex;
  multiplex.ax = 0x1680;
  platform::CallInterrupt(0x2F, multiplex);
  EXPECT_EQ(multiplex.al(), 0);  // the slice was released
  EXPECT_EQ(platform::ReadTickCount(), start + 2);
}

TEST(BiosServices, EgaInformationChangesCx) {
  platform::Registers regs;
  regs.ax = 0x1200;
  regs.bx = 0x0010;
  regs.cx = 0xFFFF;
  platform::CallInterrupt(0x10, regs);
  EXPECT_NE(regs.cx, 0xFFFF);
  platform::Registers other;
  other.ax = 0x1200;
  other.bx = 0x0020;
  other.cx = 0xFFFF;
  platform::CallInterrupt(0x10, other);
  EXPECT_EQ(other.cx, 0xFFFF);  // not the EGA information call: untouched
}

}  // namespace
