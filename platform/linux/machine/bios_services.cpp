// The BIOS and multiplex services the kit asks for: the system configuration table (INT 15h
// AH=C0h) with the model byte at F000:FFFE, the time-slice releases (INT 15h AX=1000h, INT
// 2Fh AX=1680h), and the EGA information of INT 10h AX=1200h BL=10h. The machine is a PC/AT
// class model (FCh, submodel 01h) with a VGA.
#include "platform/cpu.h"
#include "platform/linux/machine/interrupt_services.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/memory.h"

namespace platform::host {
namespace {

constexpr uint16_t kBiosSegment = 0xF000;
constexpr uint16_t kModelByteOffset = 0xFFFE;
constexpr uint16_t kConfigTableOffset = 0xE6F5;  // where AT BIOSes keep it
constexpr uint8_t kModelAt = 0xFC, kSubmodelAt = 0x01, kBiosRevision = 0x00;
// Feature byte 1: second 8259 present (bit 6), real-time clock (bit 5), INT 15h 4Fh (bit 4).
constexpr uint8_t kFeatures1 = 0x70;

void WriteBiosData() {
  PokeByte(kBiosSegment, kModelByteOffset, kModelAt);
  const uint8_t table[] = {8, 0, kModelAt, kSubmodelAt, kBiosRevision, kFeatures1, 0, 0, 0, 0};
  for (uint16_t i = 0; i < sizeof table; ++i)
    PokeByte(kBiosSegment, kConfigTableOffset + i, table[i]);
}

bool SystemServices(Registers& regs) {
  if (regs.ah() == 0xC0) {
    regs.es = kBiosSegment;
    regs.bx = kConfigTableOffset;
    regs.set_ah(0);
    regs.carry = false;
    return true;
  }
  if (regs.ax == 0x1000) {
    IdleUntilNextTick();
    return true;
  }
  return false;
}

bool MultiplexServices(Registers& regs) {
  if (regs.ax != 0x1680) return false;
  IdleUntilNextTick();
  regs.set_al(0);  // the slice was released
  return true;
}

// EGA information: BH 0 colour, BL 3 (256K), CH 0 feature bits, CL 9 switch settings.
bool VideoServices(Registers& regs) {
  if (regs.ax != 0x1200 || regs.bl() != 0x10) return false;
  regs.bx = 0x0003;
  regs.cx = 0x0009;
  return true;
}

bool services_registered = false;

}  // namespace

void StartBiosServices() {
  // The ROM's data, there from the start as in a PC.
  WriteBiosData();
  if (services_registered) return;
  services_registered = true;
  RegisterInterruptService(0x15, SystemServices);
  RegisterInterruptService(0x2F, MultiplexServices);
  RegisterInterruptService(0x10, VideoServices);
}

void ResetBiosServices() {
  services_registered = false;
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetBiosServices};

}  // namespace platform::host
