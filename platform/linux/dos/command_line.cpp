// The run-time's start: the command line, the DOS version, and the set-up of the local
// console, the traps and the BIOS services.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/dos/home_directory_check.h"
#include "platform/linux/terminal/host_console.h"
#include "platform/linux/runtime/runtime_state.h"
#include "platform/runtime.h"
#include "platform/short_string.h"

namespace platform {
namespace {

std::vector<std::string> arguments;

// A program that returns from main instead of calling Halt still ends through the exit
// chain, as a program reaching its end does.
void EndOfProgram() {
  if (host::ProgramEnding()) return;
  host::MarkProgramEnding();
  host::RunExitChain();
  host::ReportPendingRunError();
  host::RestoreConsole();
  host::EmitPendingStandardOutput();
}

}  // namespace

void Initialize(int argc, char** argv) {
  arguments.assign(argv, argv + argc);
  // Before the console takes the terminal, so the sysop reads it when the door has ended.
  host::WarnOfLongHomeDirectory();
  host::EnsureBiosServices();
  host::InstallTraps();
  host::InstallTerminationSignals();
  host::StartConsole();
  std::atexit(EndOfProgram);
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
