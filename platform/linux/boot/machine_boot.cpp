// The boot: each part of the modelled PC started from the description, in the order the
// parts need one another (the drives before COMSPEC is looked for, the CPU's vectors before
// the services and the memory managers hook theirs).
#include "platform/linux/boot/machine_boot.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/linux/dos/command_processor.h"
#include "platform/linux/dos/dos_arena.h"
#include "platform/linux/dos/dos_drives.h"
#include "platform/linux/lines/line_factory.h"
#include "platform/linux/machine/com_ports.h"
#include "platform/linux/machine/fossil_service.h"
#include "platform/linux/machine/interrupt_services.h"
#include "platform/linux/runtime/local_clock.h"

namespace platform::host {
namespace {

MachineDescription booted;
std::array<std::string, kComPorts> line_errors;

}  // namespace

const MachineDescription& BootedDescription() {
  return booted;
}

void BootMachine(MachineDescription description) {
  booted = std::move(description);
  line_errors = {};
  StartClock();
  StartDrives();
  SettleComspec(booted.environment, booted.problems);
  UnwireComPorts();
  StartCpu();
  StartBiosServices();
  if (booted.fossil) EnableFossilService();
  LayOutArena();
  StartHeap();
}

void ConnectComPorts() {
  for (int com = 1; com <= kComPorts; ++com) {
    const std::optional<ComWiring>& wiring = booted.com[com - 1];
    if (!wiring) continue;
    std::string error;
    std::unique_ptr<Line> line = OpenLine(com, wiring->line, !wiring->raw, wiring->terminal, error);
    if (!line) {
      // The port stays unwired: the kit finds no UART there and says so.
      std::fprintf(stderr, "VASKOR_COM%d: %s\n", com, error.c_str());
      line_errors[com - 1] = error;
      continue;
    }
    WireComPort(com, std::move(line), wiring->base, wiring->irq, wiring->uart, booted.fossil);
  }
}

void NoteComLineError(int com, const std::string& error) {
  if (com >= 1 && com <= kComPorts) line_errors[com - 1] = error;
}

const std::string& ComLineError(int com) {
  static const std::string kNone;
  return com >= 1 && com <= kComPorts ? line_errors[com - 1] : kNone;
}

}  // namespace platform::host
