// An XMS 3.0 driver: INT 2Fh 4300h (installed) and 4310h (entry point), then the driver's
// functions at that far entry. Extended-memory blocks are kept in host memory; function 0Bh
// moves between them and conventional memory with the standard 16-byte move structure.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/dos_memory.h"
#include "platform/linux/boot/machine_description.h"
#include "platform/linux/dos/dos_arena.h"
#include "platform/linux/dos/memory_managers.h"
#include "platform/linux/machine/interrupt_services.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/memory.h"

namespace platform {
namespace host {
namespace {

// XMS error codes (BL).
constexpr uint8_t kNotImplemented = 0x80, kOutOfMemory = 0xA0, kNoHandles = 0xA1, kBadHandle = 0xA2,
                  kBadSourceHandle = 0xA3, kBadSourceOffset = 0xA4, kBadDestHandle = 0xA5,
                  kBadDestOffset = 0xA6, kBadLength = 0xA7, kParityError = 0xA9;

// The driver's whole state. freeKb is totalKb less the sizes of the blocks handed out, so
// allocating and freeing must change it together with the map. Handle 0 is never given out,
// because in a move it stands for conventional memory.
struct Xms {
  bool present = false;
  uint32_t totalKb = 0;
  uint32_t freeKb = 0;
  uint16_t nextHandle = 1;
  std::map<uint16_t, std::vector<uint8_t>> blocks;
  int32_t failMoveAfter = 0;
  bool registered = false;
};

// Made at the first call and never destroyed, so it can be used during static initialisation and
// at exit, whatever the order.
Xms& TheXms() {
  static Xms* xms = new Xms();
  return *xms;
}

bool MultiplexService(Registers& regs) {
  if (!TheXms().present) return false;
  if (regs.ax == 0x4300) {
    regs.set_al(0x80);
    return true;
  }
  // The address given here is the one CallXmsDriver compares with its segment and offset, so both
  // must use the same constants.
  if (regs.ax == 0x4310) {
    regs.es = kDosDataSegment;
    regs.bx = kXmsEntryOffset;
    return true;
  }
  return false;
}

// One side of a move: conventional memory (handle 0, offset as segment:offset) or a block.
uint8_t* MovePointer(uint16_t handle, uint32_t offset, uint32_t length, bool source,
                     uint8_t& error) {
  // The high word is the segment and the low word the offset: 12340010h means 1234:0010.
  if (handle == 0) return RealPointer(offset >> 16, offset & 0xFFFF);
  auto found = TheXms().blocks.find(handle);
  if (found == TheXms().blocks.end()) {
    error = source ? kBadSourceHandle : kBadDestHandle;
    return nullptr;
  }
  // Comparing with the space left avoids a sum that could overflow 32 bits. In a block of 1024
  // bytes at offset 1000, a length of 24 passes and 25 fails.
  if (offset > found->second.size() || length > found->second.size() - offset) {
    error = source ? kBadSourceOffset : kBadDestOffset;
    return nullptr;
  }
  return found->second.data() + offset;
}

uint8_t Move(uint16_t segment, uint16_t offset) {
  Xms& xms = TheXms();
  uint32_t length = PeekLong(segment, offset);
  uint16_t sourceHandle = PeekWord(segment, offset + 4);
  uint32_t sourceOffset = PeekLong(segment, offset + 6);
  uint16_t destHandle = PeekWord(segment, offset + 10);
  uint32_t destOffset = PeekLong(segment, offset + 12);
  if (length & 1) return kBadLength;
  uint8_t error = 0;
  uint8_t* from = MovePointer(sourceHandle, sourceOffset, length, true, error);
  if (from == nullptr) return error;
  uint8_t* to = MovePointer(destHandle, destOffset, length, false, error);
  if (to == nullptr) return error;
  // Only moves that passed the checks above are counted. With 3 planned, two moves succeed and the
  // third fails before copying anything; the counter is then 0, which turns the plan off.
  if (xms.failMoveAfter > 0 && --xms.failMoveAfter == 0) return kParityError;
  // Both sides may lie in the same block and overlap, which memcpy does not allow.
  std::memmove(to, from, length);
  return 0;
}

void Configure(int32_t kilobytes) {
  Xms& xms = TheXms();
  xms.blocks.clear();
  xms.present = kilobytes >= 0;
  // The cap keeps the free size within the 16-bit registers that function 08h answers in.
  xms.totalKb = xms.present ? static_cast<uint32_t>(std::min<int32_t>(kilobytes, 65535)) : 0;
  xms.freeKb = xms.totalKb;
  // Configuring again must not register the service twice. It needs no removal when the driver is
  // turned off, as it looks at present on every call. ResetXms clears this flag as well, so the
  // next Configure registers anew.
  if (!xms.registered) {
    xms.registered = true;
    RegisterInterruptService(0x2F, MultiplexService);
  }
}

}  // namespace

void ResetXms() {
  TheXms() = Xms{};
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetXms};

void InstallXms() {
  Configure(BootedDescription().xmsKilobytes);
}

void ConfigureXms(int32_t kilobytes) {
  Configure(kilobytes);
}
void FailXmsMoveAfter(int32_t calls) {
  TheXms().failMoveAfter = calls;
}
int32_t XmsHandlesInUse() {
  return static_cast<int32_t>(TheXms().blocks.size());
}

}  // namespace host

void CallXmsDriver(uint16_t segment, uint16_t offset, Registers& regs) {
  host::Xms& xms = host::TheXms();
  // Failure is AX = 0 with the code in BL; BH keeps the caller's value.
  auto fail = [&](uint8_t error) {
    regs.ax = 0;
    regs.bx = static_cast<uint16_t>((regs.bx & 0xFF00) | error);
  };
  if (!xms.present || segment != host::kDosDataSegment || offset != host::kXmsEntryOffset) {
    return fail(host::kNotImplemented);
  }
  switch (regs.ah()) {
    case 0x00:  // version
      regs.ax = 0x0300;
      regs.bx = 0x0001;
      regs.dx = 0;
      return;
    case 0x08: {  // largest free block and total free, KB
      // Each block has its own host memory, so free space never breaks into pieces and the largest
      // block equals the total.
      regs.ax = static_cast<uint16_t>(xms.freeKb);
      regs.dx = static_cast<uint16_t>(xms.freeKb);
      if (xms.freeKb == 0) fail(host::kOutOfMemory);
      return;
    }
    case 0x09: {  // allocate DX KB
      // Checked before the subtraction below, so freeKb cannot wrap. A request for 0 KB passes and
      // still takes a handle.
      if (regs.dx > xms.freeKb) return fail(host::kOutOfMemory);
      // This limit also ensures that the search below finds an unused handle. The counter wraps
      // from 65535 to 0, and the search steps over 0 and over handles still in use.
      if (xms.blocks.size() >= 32) return fail(host::kNoHandles);
      while (xms.blocks.count(xms.nextHandle) || xms.nextHandle == 0) ++xms.nextHandle;
      uint16_t handle = xms.nextHandle++;
      xms.blocks[handle] = std::vector<uint8_t>(uint32_t{regs.dx} * 1024);
      xms.freeKb -= regs.dx;
      regs.ax = 1;
      regs.dx = handle;
      return;
    }
    case 0x0A: {  // free block DX
      auto found = xms.blocks.find(regs.dx);
      if (found == xms.blocks.end()) return fail(host::kBadHandle);
      // Blocks are made in whole KB, so the division gives back exactly what was taken; the size
      // must be read before the erase.
      xms.freeKb += static_cast<uint32_t>(found->second.size() / 1024);
      xms.blocks.erase(found);
      regs.ax = 1;
      return;
    }
    case 0x0B: {  // move, DS:SI the move structure
      uint8_t error = host::Move(regs.ds, regs.si);
      if (error != 0) return fail(error);
      regs.ax = 1;
      return;
    }
    default:
      return fail(host::kNotImplemented);
  }
}

}  // namespace platform
