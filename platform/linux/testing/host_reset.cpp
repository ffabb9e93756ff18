// The host put back as a test process finds it: each part at power-on, then the boot.
#include "platform/linux/testing/host_reset.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/machine/com_ports.h"
#include "platform/linux/machine/pic8259.h"
#include "platform/linux/testing/boot_hooks.h"

namespace platform::host::test {
namespace {

std::string WorkingDirectory() {
  char path[4096];
  if (getcwd(path, sizeof path) == nullptr) {
    std::perror("getcwd");
    std::abort();
  }
  return path;
}

}  // namespace

void ResetHost() {
  // The drives start from the working directory, which a DOS change of directory moves.
  static const std::string start_directory = WorkingDirectory();

  // What holds host resources first: the terminal, the lines, the files, the handlers. Each
  // gives back the watches and timeouts it has on the event loop before the loop is emptied.
  ResetTerminalSession();
  ResetConsoleService();
  ResetTerminalInput();
  UnwireComPorts();
  ResetFossilService();
  ResetDosHandles();
  ResetDosExec();
  ResetTerminationSignals();
  ResetRunErrors();
  ResetKeyboard();
  ResetHostEvents();

  ResetCpu();
  InterruptControllers().Reset();
  ResetBiosServices();
  ResetIdle();
  ResetRealMemory();
  ResetSpeaker();
  ResetTextScreen();
  ResetTickClock();
  ResetEms();
  ResetXms();
  ResetClock();
  ResetExitChain();
  ResetControllingTerminal();
  ResetStartUp();
  ResetStandardOutput();
  ResetSysopNotes();

  if (chdir(start_directory.c_str()) != 0) {
    std::perror(start_directory.c_str());
    std::abort();
  }
  Boot();
}

}  // namespace platform::host::test
