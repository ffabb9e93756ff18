// The conventional-memory arena: DOS memory calls on the MCB chain, the program's heap in its
// block, and the EMS and XMS managers above it.
#include "platform/dos_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/linux/testing/dos_test_hooks.h"
#include "platform/memory.h"

namespace platform {
namespace {

uint16_t FirstMcb() {
  uint16_t segment = 0, offset = 0;
  DosListOfLists(segment, offset);
  // DOS keeps the segment of the first MCB in the word just below the list of lists, hence the
  // offset less 2.
  return PeekWord(segment, offset - 2);
}

TEST(DosArena, ChainHoldsTheDoorsBlocksUpTo640K) {
  uint16_t psp = DosGetPsp();
  uint16_t environment = PeekWord(psp, kPspEnvironment);
  // An MCB takes the one paragraph below its block, so a block's owner and size are read at its
  // segment less 1.
  EXPECT_EQ(PeekWord(environment - 1, kMcbOwner), psp);
  EXPECT_EQ(PeekWord(psp - 1, kMcbOwner), psp);
  // The PSP starts with the bytes CD 20, an INT 20h instruction, read here as a little-endian
  // word.
  EXPECT_EQ(PeekWord(psp, 0), 0x20CD);
  EXPECT_LT(HeapOrgSegment(), HeapEndSegment());
  EXPECT_EQ(HeapEndSegment(), psp + PeekWord(psp - 1, kMcbSize));
  uint16_t at = FirstMcb(), last = 0;
  while (PeekByte(at, kMcbType) == kMcbMiddle) at = at + PeekWord(at, kMcbSize) + 1;
  last = at;
  EXPECT_EQ(PeekByte(last, kMcbType), kMcbLast);
  // Sizes are in paragraphs without the MCB itself, so the 1 steps over it. The last block must
  // end at segment 0xA000, which is 640 KB.
  EXPECT_EQ(last + PeekWord(last, kMcbSize) + 1, 0xA000);
  // The standard handles 0-4 are open, the rest free.
  EXPECT_EQ(PeekByte(psp, kPspHandleTable + 4), 2);
  EXPECT_EQ(PeekByte(psp, kPspHandleTable + 5), kHandleFree);
}

TEST(DosArena, AllocateFreeAndResizeBlocks) {
  uint16_t segment = 0, largest = 0;
  // No block can be 0xFFFF paragraphs long, so the call fails with 8 (not enough memory) and
  // reports the largest free block; DOS programs ask for free memory this way.
  EXPECT_EQ(DosAllocateMemory(0xFFFF, segment, largest), 8);
  uint16_t all = largest;
  EXPECT_GT(all, 0x5000);  // over 320 KB free for a child
  uint16_t a = 0, b = 0;
  ASSERT_EQ(DosAllocateMemory(0x100, a, largest), 0);
  ASSERT_EQ(DosAllocateMemory(0x100, b, largest), 0);
  // The 0x100 paragraphs of a and one for the MCB of b lie between the two segments.
  EXPECT_EQ(b, a + 0x101);
  EXPECT_EQ(PeekWord(a - 1, kMcbOwner), DosGetPsp());
  EXPECT_EQ(DosResizeMemory(a, 0x200, largest), 8);  // b is in the way
  // With b directly behind it, a can be no larger than it already is.
  EXPECT_EQ(largest, 0x100);
  EXPECT_EQ(DosResizeMemory(b, 0x80, largest), 0);
  EXPECT_EQ(DosFreeMemory(a), 0);
  // Not the start of a block, so there is no MCB below it: error 9, invalid block.
  EXPECT_EQ(DosFreeMemory(a + 5), 9);
  EXPECT_EQ(DosResizeMemory(b, 0x400, largest), 0);
  EXPECT_EQ(DosFreeMemory(b), 0);
  // Free neighbours merge again: everything is back.
  EXPECT_EQ(DosAllocateMemory(0xFFFF, segment, largest), 8);
  EXPECT_EQ(largest, all);
}

TEST(DosArena, TheHeapLivesInTheProgramBlockAndRunsOut) {
  uint8_t* org = RealPointer(HeapOrgSegment(), 0);
  uint8_t* end = RealPointer(HeapEndSegment(), 0);
  std::vector<void*> blocks;
  // Takes blocks until the heap is full. Each must lie wholly between the heap's start and end,
  // and filling it would damage the heap's neighbours if it did not.
  for (void* p; (p = HeapAlloc(5000)) != nullptr;) {
    ASSERT_GE(static_cast<uint8_t*>(p), org);
    ASSERT_LE(static_cast<uint8_t*>(p) + 5000, end);
    std::memset(p, 0xAB, 5000);
    blocks.push_back(p);
  }
  EXPECT_GE(blocks.size() * 5000, 150u * 1024);  // about 160 KB
  EXPECT_EQ(HeapAlloc(5000), nullptr);
  EXPECT_EQ(HeapAlloc(0), nullptr);
  // Freed in a scattered order, the blocks merge back into one.
  for (std::size_t i = 0; i < blocks.size(); i += 2) HeapFree(blocks[i], 5000);
  // By now the blocks on either side of these are free, so each one has to merge in both
  // directions.
  for (std::size_t i = 1; i < blocks.size(); i += 2) HeapFree(blocks[i], 5000);
  // Far more than one freed block of 5000 bytes: it fits at the heap's start only if the pieces
  // there became one.
  void* whole = HeapAlloc(static_cast<uint16_t>(60000));
  EXPECT_EQ(whole, org);
}

TEST(MemoryManagers, EmsPagesKeepTheirContentsThroughTheFrame) {
  host::ConfigureEms(64);
  Registers regs;
  regs.ax = 0x4600;
  CallInterrupt(0x67, regs);
  EXPECT_EQ(regs.ah(), 0);
  // The version is in BCD, so this asks for EMS 3.0 or later.
  EXPECT_GE(regs.al(), 0x30);
  regs = {};
  regs.ax = 0x4300;
  regs.bx = 5;
  CallInterrupt(0x67, regs);
  // A page is 16 KB, so 64 KB holds four and a request for five is refused.
  EXPECT_EQ(regs.ah(), 0x87);  // more than there is
  regs = {};
  regs.ax = 0x4300;
  regs.bx = 2;
  CallInterrupt(0x67, regs);
  ASSERT_EQ(regs.ah(), 0);
  uint16_t handle = regs.dx;
  // Maps each logical page in turn to physical page 0 (AL is 0), so both are written through the
  // same frame address, with 0x10 and then 0x11.
  for (uint16_t page = 0; page < 2; ++page) {
    regs = {};
    regs.ax = 0x4400;
    regs.bx = page;
    regs.dx = handle;
    CallInterrupt(0x67, regs);
    ASSERT_EQ(regs.ah(), 0);
    std::memset(RealPointer(0xE000, 0), 0x10 + page, 16384);
  }
  regs = {};
  regs.ax = 0x4400;
  regs.bx = 0;
  regs.dx = handle;
  CallInterrupt(0x67, regs);
  // The frame last held 0x11; reading 0x10 at the page's last byte shows that mapping brought back
  // the contents of page 0.
  EXPECT_EQ(PeekByte(0xE000, 16383), 0x10);
  regs = {};
  regs.ax = 0x4500;
  regs.dx = handle;
  CallInterrupt(0x67, regs);
  EXPECT_EQ(regs.ah(), 0);
  EXPECT_EQ(host::EmsHandlesInUse(), 0);
  host::ConfigureEms(-1);
  // Programs detect EMS by the device name at offset 10 in the segment of the INT 67h vector. With
  // the manager turned off, that name must not be there.
  EXPECT_NE(std::memcmp(RealPointer(PeekWord(0, 0x67 * 4 + 2), 10), "EMMXXXX0", 8), 0);
}

TEST(MemoryManagers, XmsBlocksMoveToAndFromConventionalMemory) {
  host::ConfigureXms(16);
  Registers regs;
  regs.ax = 0x4300;
  CallInterrupt(0x2F, regs);
  // AL is 0x80 when an XMS driver is present; function 0x4310 then returns its entry point in
  // ES:BX.
  ASSERT_EQ(regs.al(), 0x80);
  regs.ax = 0x4310;
  CallInterrupt(0x2F, regs);
  uint16_t entrySegment = regs.es, entryOffset = regs.bx;
  regs = {};
  regs.set_ah(0x09);
  // One KB more than the 16 configured: AX is 0 for failure and BL holds the reason.
  regs.dx = 17;
  CallXmsDriver(entrySegment, entryOffset, regs);
  EXPECT_EQ(regs.ax, 0);
  EXPECT_EQ(regs.bl(), 0xA0);
  regs = {};
  regs.set_ah(0x09);
  regs.dx = 4;
  CallXmsDriver(entrySegment, entryOffset, regs);
  ASSERT_EQ(regs.ax, 1);
  uint16_t handle = regs.dx;
  uint16_t buffer = 0x9000, move = 0x8F00;
  // Fills the XMS move structure at DS:SI: length, source handle and offset, then destination
  // handle and offset. Returns AX, 1 for success and 0 for failure.
  auto moveBytes = [&](uint16_t from, uint32_t fromOffset, uint16_t to, uint32_t toOffset) {
    PokeLong(move, 0, 64);
    PokeWord(move, 4, from);
    PokeLong(move, 6, fromOffset);
    PokeWord(move, 10, to);
    PokeLong(move, 12, toOffset);
    Registers r;
    r.set_ah(0x0B);
    r.ds = move;
    r.si = 0;
    CallXmsDriver(entrySegment, entryOffset, r);
    return r.ax;
  };
  std::memset(RealPointer(buffer, 0), 0x5C, 64);
  // Handle 0 means conventional memory, and its offset is then a far pointer with the segment in
  // the high word: 0x90000000 for 9000:0000.
  EXPECT_EQ(moveBytes(0, uint32_t{buffer} << 16, handle, 100), 1);
  // Cleared so that the 0x5C read back can only have come from the XMS block.
  std::memset(RealPointer(buffer, 0), 0, 64);
  EXPECT_EQ(moveBytes(handle, 100, 0, uint32_t{buffer} << 16), 1);
  EXPECT_EQ(PeekByte(buffer, 63), 0x5C);
  EXPECT_EQ(moveBytes(handle, 4096, 0, uint32_t{buffer} << 16), 0);  // past the block's end
  regs = {};
  regs.set_ah(0x0A);
  regs.dx = handle;
  CallXmsDriver(entrySegment, entryOffset, regs);
  EXPECT_EQ(regs.ax, 1);
  EXPECT_EQ(host::XmsHandlesInUse(), 0);
}

}  // namespace
}  // namespace platform
