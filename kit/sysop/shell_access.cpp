// The sysop's DOS shell.
#include "kit/sysop/shell_access.h"

#include "kit/shell/swap_engine.h"

namespace vaskor {

uint16_t RunShell(const std::string& command) {
  SuspendPort();
  std::string parameters = command.empty() ? "" : "/C " + command;
  uint16_t result = RunProgram("", parameters, 519, 65535, true);
  ResumePort();
  return result;
}

void SuspendPort() {}
void ResumePort() {}
void JumpToDos() {
  RunShell("");
}

}  // namespace vaskor
