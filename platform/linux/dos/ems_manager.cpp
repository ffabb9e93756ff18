// A LIM EMS 4.0 expanded-memory manager on INT 67h: logical 16 KB pages in host memory, mapped
// into the page frame at E000h by copying (the frame's contents go back to the page they came
// from when another page takes its place or it is unmapped).
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/linux/boot/machine_description.h"
#include "platform/linux/dos/dos_arena.h"
#include "platform/linux/dos/memory_managers.h"
#include "platform/linux/machine/interrupt_services.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/memory.h"

namespace platform::host {
namespace {

constexpr uint16_t kPageBytes = 16384;
constexpr uint8_t kPhysicalPages = 4;
constexpr uint16_t kUnmap = 0xFFFF;
// EMS status codes (AH).
constexpr uint8_t kOk = 0x00, kSoftwareFault = 0x80, kBadHandle = 0x83, kBadFunction = 0x84,
                  kNoHandles = 0x85, kTooManyPages = 0x87, kNotEnoughPages = 0x88,
                  kZeroPages = 0x89, kBadLogicalPage = 0x8A, kBadPhysicalPage = 0x8B;

using Page = std::array<uint8_t, kPageBytes>;
struct Mapping {
  uint16_t handle = 0;
  uint16_t page = kUnmap;
};

struct Ems {
  bool present = false;
  uint16_t totalPages = 0;
  uint16_t freePages = 0;
  uint16_t nextHandle = 1;
  std::map<uint16_t, std::vector<Page>> handles;
  std::array<Mapping, kPhysicalPages> frame{};
  int32_t failMapAfter = 0;
  bool registered = false;
};

Ems& TheEms() {
  static Ems* ems = new Ems();
  return *ems;
}

uint8_t* FramePage(uint8_t physical) {
  return RealPointer(static_cast<uint16_t>(kEmsPageFrame + physical * (kPageBytes / 16)), 0);
}

// The frame's contents go back to the logical page that was mapped there.
void SaveFrame(uint8_t physical) {
  Ems& ems = TheEms();
  Mapping& mapping = ems.frame[physical];
  if (mapping.page == kUnmap) return;
  auto found = ems.handles.find(mapping.handle);
  if (found != ems.handles.end() && mapping.page < found->second.size())
    std::memcpy(found->second[mapping.page].data(), FramePage(physical), kPageBytes);
  mapping.page = kUnmap;
}

uint8_t MapPage(uint8_t physical, uint16_t logical, uint16_t handle) {
  Ems& ems = TheEms();
  if (physical >= kPhysicalPages) return kBadPhysicalPage;
  auto found = ems.handles.find(handle);
  if (found == ems.handles.end()) return kBadHandle;
  if (logical != kUnmap && logical >= found->second.size()) return kBadLogicalPage;
  if (ems.failMapAfter > 0 && --ems.failMapAfter == 0) return kSoftwareFault;
  SaveFrame(physical);
  if (logical == kUnmap) return kOk;
  std::memcpy(FramePage(physical), found->second[logical].data(), kPageBytes);
  ems.frame[physical] = {handle, logical};
  return kOk;
}

uint8_t Allocate(uint16_t pages, uint16_t& handle) {
  Ems& ems = TheEms();
  if (pages == 0) return kZeroPages;
  if (pages > ems.totalPages) return kTooManyPages;
  if (pages > ems.freePages) return kNotEnoughPages;
  if (ems.handles.size() >= 254) return kNoHandles;
  while (ems.handles.count(ems.nextHandle) || ems.nextHandle == 0) ++ems.nextHandle;
  handle = ems.nextHandle++;
  ems.handles[handle] = std::vector<Page>(pages);
  ems.freePages = static_cast<uint16_t>(ems.freePages - pages);
  return kOk;
}

uint8_t Release(uint16_t handle) {
  Ems& ems = TheEms();
  auto found = ems.handles.find(handle);
  if (found == ems.handles.end()) return kBadHandle;
  for (Mapping& mapping : ems.frame)
    if (mapping.page != kUnmap && mapping.handle == handle) mapping.page = kUnmap;
  ems.freePages = static_cast<uint16_t>(ems.freePages + found->second.size());
  ems.handles.erase(found);
  return kOk;
}

bool EmsService(Registers& regs) {
  Ems& ems = TheEms();
  if (!ems.present) return false;
  uint8_t status = kOk;
  switch (regs.ah()) {
    case 0x40:  // status
      break;
    case 0x41:  // page frame segment
      regs.bx = kEmsPageFrame;
      break;
    case 0x42:  // unallocated and total pages
      regs.bx = ems.freePages;
      regs.dx = ems.totalPages;
      break;
    case 0x43: {  // allocate BX pages
      uint16_t handle = 0;
      status = Allocate(regs.bx, handle);
      if (status == kOk) regs.dx = handle;
      break;
    }
    case 0x44:  // map logical page BX of handle DX at physical page AL
      status = MapPage(regs.al(), regs.bx, regs.dx);
      break;
    case 0x45:  // release handle DX
      status = Release(regs.dx);
      break;
    case 0x46:  // version, BCD
      regs.set_al(0x40);
      break;
    case 0x4B:  // handles in use
      regs.bx = static_cast<uint16_t>(ems.handles.size());
      break;
    default:
      status = kBadFunction;
  }
  regs.set_ah(status);
  return true;
}

// The device header the EMS test looks for through the INT 67h vector's segment.
void WriteDeviceHeader(bool present) {
  uint8_t* header = RealPointer(kEmmHeaderSegment, 0);
  std::memset(header, 0, 32);
  uint16_t vector = 0x67 * 4;
  if (present) {
    std::memcpy(header + 10, "EMMXXXX0", 8);
    PokeWord(0, vector, 0x0012);
    PokeWord(0, vector + 2, kEmmHeaderSegment);
  } else {
    PokeWord(0, vector, 0);
    PokeWord(0, vector + 2, 0);
  }
}

void Configure(int32_t kilobytes) {
  Ems& ems = TheEms();
  ems.handles.clear();
  for (Mapping& mapping : ems.frame) mapping.page = kUnmap;
  ems.present = kilobytes >= 0;
  ems.totalPages = ems.present ? static_cast<uint16_t>(std::min<int32_t>(kilobytes / 16, 2048)) : 0;
  ems.freePages = ems.totalPages;
  WriteDeviceHeader(ems.present);
  if (!ems.registered) {
    ems.registered = true;
    RegisterInterruptService(0x67, EmsService);
  }
}

}  // namespace

void ResetEms() {
  TheEms() = Ems{};
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetEms};

void InstallEms() {
  Configure(BootedDescription().emsKilobytes);
}

void ConfigureEms(int32_t kilobytes) {
  Configure(kilobytes);
}
void FailEmsMapAfter(int32_t calls) {
  TheEms().failMapAfter = calls;
}
int32_t EmsHandlesInUse() {
  return static_cast<int32_t>(TheEms().handles.size());
}

}  // namespace platform::host
