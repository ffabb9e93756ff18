// The run-time's start: the command line, the DOS version, the machine booted from the
// host's settings, and the set-up of the local console and the traps.
#include "platform/linux/boot/start_up.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/boot/environment_reader.h"
#include "platform/linux/boot/machine_boot.h"
#include "platform/linux/dos/home_directory_check.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/runtime/runtime_state.h"
#include "platform/linux/terminal/host_console.h"
#include "platform/runtime.h"
#include "platform/short_string.h"
#include "platform/sysop_notes.h"

namespace platform {
namespace {

std::vector<std::string> arguments;
// StartProgram has run (since a test's reset of the host, which forgets it).
bool started = false;

// A program that returns from main instead of calling Halt still ends through the exit
// chain, as a program reaching its end does.
void EndOfProgram() {
  if (!started || host::ProgramEnding()) return;
  host::MarkProgramEnding();
  host::RunExitChain();
  host::ReportPendingRunError();
  host::RestoreConsole();
  host::EmitPendingStandardOutput();
}

}  // namespace

namespace host {

void StartProgram(int argc, char** argv) {
  arguments.assign(argv, argv + argc);
  // Before the console takes the terminal, so the sysop reads them when the door has ended.
  for (const std::string& problem : BootedDescription().problems) NoteForSysop(problem);
  WarnOfHomeDirectory();
  InstallTraps();
  InstallTerminationSignals();
  PrepareConsole();
  started = true;
  // Once, however often a test starts the program again.
  static const bool end_registered = std::atexit(EndOfProgram) == 0;
  (void)end_registered;
  // As the kit's first use of the ports used to wire them: a line that waits for its caller
  // waits with the signals and a console served on a socket in place, and says where it
  // waits on the sysop's terminal before the door's screen takes it.
  ConnectComPorts();
  TakeConsoleTerminal();
}

void ResetStartUp() {
  arguments.clear();
  started = false;
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetStartUp};

}  // namespace host

void Initialize(int argc, char** argv) {
  host::BootMachine(host::ReadHostDescription());
  host::StartProgram(argc, argv);
}

void InitializeForCheck(int argc, char** argv) {
  host::BootMachine(host::ReadHostDescription());
  arguments.assign(argv, argv + argc);
}

int ParamCount() {
  return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1;
}

std::string ParamStr(int index) {
  if (index < 0 || index >= static_cast<int>(arguments.size())) return "";
  return Short(arguments[index]);
}

uint16_t DosVersion() {
  return 6 | (22 << 8);
}  // DOS 6.22

}  // namespace platform
