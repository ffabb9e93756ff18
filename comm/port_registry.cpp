// The table of driver operations with its harmless defaults, the registry of open ports, and
// the exit step that closes whatever port is still open when the program ends.
#include "comm/comm_status.h"
#include "comm/port_layer.h"
#include "platform/runtime.h"

namespace vaskor {

PortOpsTable PortOps;
PortRecord* PortRegistry[kRegistrySlots + 1];

namespace {

platform::ExitProcedure previous_exit_proc = nullptr;

}  // namespace

void FillNotSupported(PortOpsTable& table) {
  table = PortOpsTable{};
}

// Runs once at the program's end, however it ends. Each port's own close empties its slot.
void CloseAllPorts() {
  platform::SetExitProc(previous_exit_proc);
  for (int slot = 1; slot <= kRegistrySlots; ++slot) {
    if (PortRegistry[slot] != nullptr) PortRegistry[slot]->CloseProc(PortRegistry[slot]);
  }
}

void InitPortRegistry() {
  FillNotSupported(PortOps);
  for (PortRecord*& slot : PortRegistry) slot = nullptr;
  previous_exit_proc = platform::GetExitProc();
  platform::SetExitProc(&CloseAllPorts);
}

void ResetPortRegistry() {
  PortOps = PortOpsTable{};
  for (PortRecord*& slot : PortRegistry) slot = nullptr;
  previous_exit_proc = nullptr;
}

}  // namespace vaskor
