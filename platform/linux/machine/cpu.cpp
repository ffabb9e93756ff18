// The modelled CPU as the kit sees it: the interrupt flag, IN and OUT on the port bus, the
// interrupt vector table and software interrupts answered by the platform's services.
//
// Hardware interrupts: the 8259 pair raises its INT output; the CPU takes the interrupt at
// the next instruction boundary the model has (STI, port I/O, INT n, the host reactor's
// DeliverPendingInterrupts), only with the interrupt flag set and never inside a running
// handler. Taking one clears the flag for the handler, as the 8086 does, and the return puts
// it back.
#include "platform/cpu.h"

#include <array>
#include <vector>

#include "platform/linux/machine/interrupt_services.h"
#include "platform/linux/machine/pic8259.h"
#include "platform/linux/machine/port_bus.h"
#include "platform/linux/runtime/power_on.h"

namespace platform {
namespace host {
namespace {

using platform::detail::CpuPins;
CpuPins& pins = platform::detail::cpu_pins;

// What the CPU works with at a boundary: set before any constructor runs and trivially
// destructible, as exit procedures may still take interrupts.
struct Cpu {
  bool inHandler = false;
  bool delivering = false;
  std::array<InterruptHandler, 256> vectors{};
  DevicePoll devicePoll = nullptr;
};
constinit Cpu the_cpu;

Cpu& TheCpu() {
  return the_cpu;
}

// The platform's services behind INT n, registered at start (never destroyed: exit
// procedures may still call them).
using ServiceLists = std::array<std::vector<InterruptService>, 256>;
ServiceLists& Services() {
  static auto* services = new ServiceLists();
  return *services;
}

// The next boundary gives the devices a look, whatever the tick.
void LookAgain() {
  pins.Raise(CpuPins::kTickChanged);
}

constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint8_t kIrq2Vector = 0x0A;

// The BIOS's handlers for the hardware interrupt vectors: acknowledge at the controllers
// and return, so an IRQ nobody hooked does not block the ones below it.
template <uint8_t kIrq>
void BiosIrqHandler() {
  if (kIrq >= 8) OutPort(PicPair::kSlaveBase, kEndOfInterrupt);
  OutPort(PicPair::kMasterBase, kEndOfInterrupt);
}

// IRQ 9 is the bus's IRQ 2 on an AT: the BIOS ends it at the slave and hands it on to INT 0Ah,
// where a handler written for IRQ 2 ends it at the master (the BIOS's own one does too).
template <>
void BiosIrqHandler<PicPair::kRedirectedIrq>() {
  OutPort(PicPair::kSlaveBase, kEndOfInterrupt);
  if (InterruptHandler handler = TheCpu().vectors[kIrq2Vector])
    handler();
  else
    OutPort(PicPair::kMasterBase, kEndOfInterrupt);
}

template <uint8_t... kIrqs>
void InstallBiosHandlers(Cpu& cpu, std::integer_sequence<uint8_t, kIrqs...>) {
  ((cpu.vectors[kIrqs < 8 ? 0x08 + kIrqs : 0x70 + kIrqs - 8] = &BiosIrqHandler<kIrqs>), ...);
}

}  // namespace

void StartCpu() {
  Cpu& cpu = TheCpu();
  pins.Raise(CpuPins::kInterruptFlag);
  StartInterruptControllers();
  InterruptControllers().WireInterruptLine(&pins.state, CpuPins::kIntr);
  LookAgain();
  cpu.inHandler = false;
  cpu.delivering = false;
  cpu.vectors.fill(nullptr);
  InstallBiosHandlers(cpu, std::make_integer_sequence<uint8_t, 16>{});
}

void ResetCpu() {
  // The devices on the bus keep their ports (each is reset, or unwired, on its own) and the
  // CPU its wiring to the controllers and the tick count.
  TheCpu() = Cpu{};
  for (std::vector<InterruptService>& services : Services()) services.clear();
  pins.Raise(CpuPins::kInterruptFlag);
  LookAgain();
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetCpu};

void SetDevicePoll(DevicePoll poll) {
  TheCpu().devicePoll = poll;
  LookAgain();  // a new poll gets its first look at once
}

void RegisterInterruptService(uint8_t number, InterruptService service) {
  Services()[number].push_back(service);
}

void DeliverPendingInterrupts() {
  Cpu& cpu = TheCpu();
  if (cpu.delivering || cpu.inHandler) return;
  cpu.delivering = true;
  // The devices' timed looks (a DTR drop, a serial device's status lines) need no more than
  // one per tick of the published count. Lowered first: a poll that publishes a new count
  // raises it again.
  if (pins.Up(CpuPins::kTickChanged)) {
    pins.Lower(CpuPins::kTickChanged);
    if (cpu.devicePoll) cpu.devicePoll();
  }
  // INTR follows the master's INT output: while IF and INTR are up, the CPU acknowledges.
  PicPair& pics = InterruptControllers();
  while ((pins.state & CpuPins::kWorkAtBoundary) == CpuPins::kWorkAtBoundary) {
    const int vector = pics.Acknowledge();
    if (vector < 0) break;
    InterruptHandler handler = cpu.vectors[vector];
    cpu.inHandler = true;
    pins.Lower(CpuPins::kInterruptFlag);
    if (handler) [[likely]] {
      handler();
    } else {
      // A null vector would crash a real PC; here the interrupt is acknowledged and dropped
      // so that lower priorities keep working.
      if (vector >= 0x70) OutPort(PicPair::kSlaveBase, 0x20);
      OutPort(PicPair::kMasterBase, 0x20);
    }
    pins.Raise(CpuPins::kInterruptFlag);  // IRET restores the flags
    cpu.inHandler = false;
  }
  cpu.delivering = false;
}

}  // namespace host

// Set before any constructor runs and trivially destructible: exit procedures may still do port
// I/O.
constinit detail::CpuPins detail::cpu_pins;

void detail::TakeInterrupts() {
  host::DeliverPendingInterrupts();
}

InterruptHandler GetVector(uint8_t vector) {
  return host::TheCpu().vectors[vector];
}

void SetVector(uint8_t vector, InterruptHandler handler) {
  host::TheCpu().vectors[vector] = handler;
}

void CallInterrupt(uint8_t number, Registers& regs) {
  detail::AtInstructionBoundary();
  for (host::InterruptService service : host::Services()[number])
    if (service(regs)) break;
  detail::AtInstructionBoundary();
}

}  // namespace platform
