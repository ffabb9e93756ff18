// The table of driver operations with its harmless defaults, the registry of open ports, and
// the exit step that closes whatever port is still open when the program ends.
#include <type_traits>

#include "comm/comm_status.h"
#include "comm/port_layer.h"
#include "platform/runtime.h"

namespace vaskor {

PortOpsTable PortOps;
PortRecord* PortRegistry[kRegistrySlots + 1];

namespace {

platform::ExitProcedure previous_exit_proc = nullptr;

// NotSupported for any slot's signature: the operation is not available until a driver is
// installed; false or 0 where a result is expected.
template <typename F>
struct NotSupportedFor;
template <typename R, typename... Args>
struct NotSupportedFor<R (*)(Args...)> {
  static R Call(Args...) {
    CommStatus = kNotSupported;
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

template <typename F>
void NotSupported(F& slot) {
  slot = &NotSupportedFor<F>::Call;
}

}  // namespace

void FillNotSupported(PortOpsTable& table) {
  NotSupported(table.OpenPortFull);
  NotSupported(table.OpenPort);
  NotSupported(table.ClosePort);
  NotSupported(table.SetLine);
  NotSupported(table.GetLine);
  NotSupported(table.SetModemControl);
  NotSupported(table.GetModemControl);
  NotSupported(table.GetChar);
  NotSupported(table.PeekChar);
  NotSupported(table.PutChar);
  NotSupported(table.StartTransmit);
  NotSupported(table.CharReady);
  NotSupported(table.TransmitReady);
  NotSupported(table.SendBreak);
  NotSupported(table.ActivatePort);
  NotSupported(table.DeactivatePort);
  NotSupported(table.SavePortState);
  NotSupported(table.RestorePortState);
  // Raising a code needs no driver; an empty slot would only be a crash waiting for a call.
  table.ReportError = &ReportPortError;
  NotSupported(table.GetLineStatus);
  NotSupported(table.GetModemStatus);
  NotSupported(table.SetHardwareFlow);
  NotSupported(table.GetHardwareFlowState);
  NotSupported(table.SetSoftwareFlow);
  NotSupported(table.GetSoftwareFlowState);
  NotSupported(table.SetFlowChars);
  NotSupported(table.GetBufferStatus);
  NotSupported(table.FlushBuffers);
  NotSupported(table.SetPortResources);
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
