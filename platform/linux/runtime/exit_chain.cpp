// The exit procedure chain and Halt: at every end of the program the head of the chain is
// taken out and called until the chain is empty (each procedure put back the one it
// replaced when it was installed), then the terminal is given back and the process exits.
#include <cstdio>
#include <cstdlib>

#include "platform/linux/runtime/power_on.h"
#include "platform/linux/runtime/runtime_state.h"
#include "platform/linux/runtime/throwing_halt.h"
#include "platform/linux/terminal/host_console.h"
#include "platform/runtime.h"

namespace platform {
namespace {

ExitProcedure exit_proc = nullptr;
uint8_t exit_code = 0;
bool throw_on_halt = false;
bool program_ending = false;
bool halting = false;  // Halt has begun: the exit chain is running or has run

}  // namespace

ExitProcedure GetExitProc() {
  return exit_proc;
}
void SetExitProc(ExitProcedure procedure) {
  exit_proc = procedure;
}

uint8_t ExitCode() {
  return exit_code;
}
void SetExitCode(uint8_t code) {
  exit_code = code;
}

void Halt(uint8_t exitCode) {
  halting = true;
  exit_code = exitCode;
  try {
    host::RunExitChain();
    host::ReportPendingRunError();
  } catch (...) {
    halting = false;  // a test's Halt in an exit procedure: its program goes on
    throw;
  }
  if (throw_on_halt) {
    halting = false;  // a test's program goes on, and may halt again
    throw host::HaltCalled{exit_code};
  }
  host::FinishProcess(exit_code);
}

namespace host {

void ThrowOnHalt(bool enable) {
  throw_on_halt = enable;
}

void ResetExitChain() {
  exit_proc = nullptr;
  exit_code = 0;
  throw_on_halt = false;
  program_ending = false;
  halting = false;
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetExitChain};

void RunExitChain() {
  while (exit_proc != nullptr) {
    const ExitProcedure procedure = exit_proc;
    exit_proc = nullptr;
    procedure();
  }
}

bool ProgramEnding() {
  return program_ending || halting;
}
void MarkProgramEnding() {
  program_ending = true;
}

void FinishProcess(uint8_t code) {
  program_ending = true;
  FlushConsole();  // the last texts before the end (closing lines, "Poff!") are drawn too
  RestoreConsole();
  EmitPendingStandardOutput();
  std::fflush(nullptr);
  std::exit(code);
}

void HaltFromTrap(uint8_t code) {
  halting = true;
  exit_code = code;
  try {
    RunExitChain();
    ReportPendingRunError();
  } catch (...) {
    // An exit procedure threw (a test's Halt): the program ends here all the same.
  }
  FinishProcess(exit_code);
}

}  // namespace host
}  // namespace platform
