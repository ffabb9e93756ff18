// The sysop's DOS shell: the port put aside while the door is swapped out, and the caller
// told when the sysop leaves and comes back.
#include "kit/sysop/shell_access.h"

#include "comm/port_layer.h"
#include "kit/core/settings.h"
#include "kit/output/writers.h"
#include "kit/shell/command_resolution.h"
#include "kit/shell/swap_engine.h"

namespace vaskor {

UartState ShellPortState;

namespace {

// EMS, XMS and a disk file, with the network check for the file.
constexpr uint16_t kShellMethods = kSwapEms | kSwapXms | kSwapFile | kSwapNetworkCheck;
// More than any PC has free: the door is always swapped out.
constexpr uint16_t kShellNeeds = 0xFFFF;
// At most a second for the queued output to go.
constexpr uint16_t kDrainTicks = 18;

}  // namespace

uint16_t RunShell(const std::string& command) {
  SuspendPort();
  std::string parameters = command.empty() ? "" : "/C " + command;
  uint16_t result = RunProgram("", parameters, kShellMethods, kShellNeeds, true);
  ResumePort();
  return result;
}

// The port's interrupts stop and its vector goes back while the door is away, since its
// handler is swapped out with it. What is still queued for the caller ("SysOp has left the
// building...") goes out first: with the interrupts off it would wait out the whole shell,
// and be dropped after it.
void SuspendPort() {
  if (LocalMode || PortHandle == nullptr) return;
  WaitOutputEmpty(PortHandle, kDrainTicks);
  SavePortState(PortHandle, ShellPortState);
  DeactivatePort(PortHandle, true);
}

void ResumePort() {
  if (LocalMode || PortHandle == nullptr) return;
  RestorePortState(PortHandle, ShellPortState);
  ActivatePort(PortHandle, true);
}

void JumpToDos() {
  WriteText("SysOp has left the building...");
  SetEnvString("PROMPT=Type \"EXIT\" to return to Vaskor Version 2.67$_$p$g");
  RunShell("");
  // What the caller typed meanwhile is not for the door.
  DiscardBuffers();
  WriteText("Thnx for waiting.");
}

void ResetShellAccess() {
  ShellPortState = UartState{};
}

}  // namespace vaskor
