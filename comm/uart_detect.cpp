// Finding and classifying the chip, its FIFO, the machine test for COM3/COM4, and the
// resource tables that say where each COM port lives.
#include <array>

#include "comm/comm_status.h"
#include "comm/uart_driver.h"
#include "comm/uart_internal.h"
#include "platform/memory.h"

namespace vaskor {

namespace {

constexpr uint8_t kCom34ByMachine = 2;

}  // namespace

uint8_t Com34Mode = kCom34ByMachine;

namespace uart {

namespace {

constexpr Resources kStandardResources[kComPorts] = {
    {0x3F8, 4, 0x0C},  {0x2F8, 3, 0x0B},  {0x3E8, 4, 0x0C},  {0x2E8, 3, 0x0B},
    {0x4220, 3, 0x0B}, {0x4228, 3, 0x0B}, {0x5220, 3, 0x0B}, {0x5228, 3, 0x0B},
};
constexpr Resources kPs2Com3{0x3220, 3, 0x0B}, kPs2Com4{0x3228, 3, 0x0B};
constexpr Resources kAtCom3{0x3E8, 4, 0x0C}, kAtCom4{0x2E8, 3, 0x0B};

constexpr uint8_t kScratchPattern = 0xF0;
constexpr uint8_t kFcrEnableAndClear = 0xC1;  // enable, trigger level 14
constexpr uint8_t kFcrEnable = 0x01;
constexpr uint8_t kFcrOff = 0x00;

constexpr uint16_t kBiosRomSegment = 0xF000, kModelByteOffset = 0xFFFE;
constexpr uint8_t kModelAt = 0xFC;
constexpr uint8_t kSubmodelUnknownBit = 0x80;

uint8_t In(uint16_t base, Reg reg) {
  return platform::InPort(base + reg);
}
void Out(uint16_t base, Reg reg, uint8_t value) {
  platform::OutPort(base + reg, value);
}

}  // namespace

ResourceTables ResourceTable = std::to_array(kStandardResources);

// Bits that a 8250-family chip always reads as zero.
bool PresenceTest1(uint16_t base) {
  return (In(base, kIer) & 0xF0) == 0 && (In(base, kIirFcr) & 0x30) == 0 &&
         (In(base, kMcr) & 0xE0) == 0;
}

// The interrupt enable register holds what is written to it.
bool PresenceTest2(uint16_t base) {
  const uint8_t saved = In(base, kIer);
  Out(base, kIer, 0);
  const bool holds = In(base, kIer) == 0;
  Out(base, kIer, saved);
  return holds;
}

void ApplyCom34Mode(uint8_t comIndex) {
  if (comIndex != 2 && comIndex != 3) return;
  bool ps2;
  switch (Com34Mode) {
    case 0:
      ps2 = true;
      break;
    case 1:
      ps2 = false;
      break;
    case 2:
      ps2 = IsPs2Class();
      break;
    default:
      return;  // the sysop's own resources stay
  }
  ResourceTable[2] = ps2 ? kPs2Com3 : kAtCom3;
  ResourceTable[3] = ps2 ? kPs2Com4 : kAtCom4;
}

void UartSetPortResources(uint8_t comIndex, uint16_t base, uint8_t irq, uint8_t vector) {
  CommStatus = 0;
  if (comIndex >= kComPorts) return;
  Resources& entry = ResourceTable[comIndex];
  if (base != 0) entry.Base = base;
  if (irq != 0) {
    entry.Irq = irq;
    if (vector == 0) entry.Vector = irq < 8 ? irq + 0x08 : irq + 0x68;
  }
  if (vector != 0) {
    entry.Vector = vector;
    if (irq == 0) entry.Irq = vector <= 0x0F ? vector - 0x08 : vector - 0x68;
  }
  if (comIndex == 2 || comIndex == 3) Com34Mode = 3;
}

}  // namespace uart

using namespace uart;

uint8_t UartType(uint16_t base, bool checkPresence) {
  if (checkPresence && (!PresenceTest1(base) || !PresenceTest2(base))) return kNoUartClass;
  const uint8_t scratch = In(base, kScr);
  Out(base, kScr, kScratchPattern);
  if (In(base, kScr) != kScratchPattern) return kUart8250B;
  Out(base, kScr, scratch);

  const uint8_t before = In(base, kIirFcr);
  Out(base, kIirFcr, kFcrEnableAndClear);
  const uint8_t after = In(base, kIirFcr);
  if ((before & kIirFifoBits) != kIirFifoBits) {  // the FIFO was off: leave it off
    Out(base, kIirFcr, kFcrEnable);
    Out(base, kIirFcr, kFcrOff);
  }
  switch (after & kIirFifoBits) {
    case 0xC0:
      return kUart16550A;
    case 0x80:
      return kUart16550;
    default:
      return kUart8250A16450;
  }
}

bool FifoEnabled(uint16_t base) {
  return (In(base, kIirFcr) & kIirFifoBits) == kIirFifoBits;
}

void SetFifo(uint16_t base, bool enable, uint8_t level) {
  Out(base, kIirFcr, kFcrEnable);
  if (!enable) {
    Out(base, kIirFcr, kFcrOff);
    return;
  }
  uint8_t value = 0xC1;
  if (level < 4) {
    value = 0x01;
  } else if (level < 8) {
    value = 0x41;
  } else if (level < 14) {
    value = 0x81;
  }
  Out(base, kIirFcr, value);
}

// Micro Channel machines put COM3 and COM4 elsewhere. The BIOS configuration table (INT 15h
// C0h) tells them from an AT: model byte below FCh, or FCh with a submodel above 3.
bool IsPs2Class() {
  if (platform::PeekByte(kBiosRomSegment, kModelByteOffset) > kModelAt) return false;
  platform::Registers regs;
  regs.ax = 0xC000;
  regs.es = 0;
  regs.bx = 0;
  platform::CallInterrupt(0x15, regs);
  if (regs.carry || (regs.es == 0 && regs.bx == 0)) return false;
  const uint8_t model = platform::PeekByte(regs.es, regs.bx + 2);
  const uint8_t submodel = platform::PeekByte(regs.es, regs.bx + 3);
  if (submodel & kSubmodelUnknownBit) return false;
  return model < kModelAt || (model == kModelAt && submodel > 3);
}

uint16_t UartBase(uint8_t comIndex) {
  return comIndex < kComPorts ? ResourceTable[comIndex].Base : 0;
}

void ResetUartDriver() {
  Com34Mode = kCom34ByMachine;
  uart::ResourceTable = std::to_array(uart::kStandardResources);
  for (bool& inUse : uart::EntryInUse) inUse = false;
}

}  // namespace vaskor
