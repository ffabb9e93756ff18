// Run-time errors: RunError, the traps that turn a division by zero, a bad memory access or
// heap exhaustion into one, and the error address: the code address relative to the start of
// the program's image, its high 16 bits as the "segment" and its low 16 bits as the
// "offset", so "0001:2A3C" is image offset 12A3C (for addr2line -e quendril 0x12a3c).
#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <new>
#include <string>

#include "platform/console_output.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/runtime/runtime_state.h"
#include "platform/linux/terminal/host_console.h"
#include "platform/runtime.h"

namespace platform {
namespace {

constexpr uint8_t kDivisionByZero = 200, kHeapOverflow = 203, kBadPointer = 204;
constexpr uint8_t kFloatOverflow = 205, kFloatUnderflow = 206, kBadFloat = 207;

struct RunErrorState {
  bool pending = false;
  uint8_t code = 0;
  uint16_t segment = 0, offset = 0;
};
RunErrorState run_error;

// The signal handlers run on a stack of their own: a fault may come from an exhausted stack,
// and the exit chain runs on this one.
constexpr std::size_t kTrapStackSize = 1 << 20;
alignas(16) char trap_stack[kTrapStackSize];
volatile sig_atomic_t in_trap = 0;

// What the traps replaced, given back when a test resets the host.
constexpr int kTrapped[] = {SIGFPE, SIGSEGV, SIGBUS};
struct Replaced {
  bool saved = false;
  stack_t stack{};
  struct sigaction actions[std::size(kTrapped)]{};
};
Replaced replaced;

uintptr_t ImageOffset(uintptr_t address) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fbase != nullptr) {
    return address - reinterpret_cast<uintptr_t>(info.dli_fbase);
  }
  return address;
}

uintptr_t FaultingInstruction(void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#elif defined(__i386__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__arm__)
  return static_cast<uintptr_t>(uc->uc_mcontext.arm_pc);
#else
  (void)uc;
  return 0;
#endif
}

uint8_t TrapCode(int signal, const siginfo_t* info) {
  if (signal != SIGFPE) return kBadPointer;
  switch (info->si_code) {
    case FPE_FLTOVF:
      return kFloatOverflow;
    case FPE_FLTUND:
      return kFloatUnderflow;
    case FPE_FLTDIV:
    case FPE_FLTINV:
    case FPE_FLTRES:
    case FPE_FLTSUB:
      return kBadFloat;
    default:
      return kDivisionByZero;  // integer division by zero or overflow, as INT 0
  }
}

void OnTrap(int signal, siginfo_t* info, void* context) {
  if (in_trap) {
    // A second fault while the exit chain ran: end now, with the terminal given back.
    host::RestoreConsole();
    host::GiveBackLines();
    _exit(ExitCode() != 0 ? ExitCode() : 255);
  }
  in_trap = 1;
  const uint8_t code = TrapCode(signal, info);
  host::SetRunError(code, FaultingInstruction(context));
  host::HaltFromTrap(code);
}

void OnHeapExhausted() {
  RunError(kHeapOverflow);
}

std::string Hex4(uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

}  // namespace

void RunError(uint8_t errorCode) {
  host::SetRunError(errorCode, reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
  Halt(errorCode);
}

bool RunErrorPending() {
  return run_error.pending;
}
uint8_t RunErrorCode() {
  return run_error.code;
}
uint16_t RunErrorSegment() {
  return run_error.segment;
}
uint16_t RunErrorOffset() {
  return run_error.offset;
}

void ClearRunError() {
  run_error = RunErrorState{};
  SetExitCode(0);
}

namespace host {

void SetRunError(uint8_t code, uintptr_t codeAddress) {
  const uintptr_t offset = ImageOffset(codeAddress);
  run_error = RunErrorState{true, code, static_cast<uint16_t>(offset >> 16),
                            static_cast<uint16_t>(offset & 0xFFFF)};
  SetExitCode(code);
}

void ReportPendingRunError() {
  if (!run_error.pending) return;
  WriteStandardOutput("Runtime error " + std::to_string(run_error.code) + " at " +
                      Hex4(run_error.segment) + ":" + Hex4(run_error.offset) + ".\r\n");
}

void InstallTraps() {
  const bool save = !replaced.saved;
  replaced.saved = true;
  stack_t stack{};
  stack.ss_sp = trap_stack;
  stack.ss_size = sizeof trap_stack;
  sigaltstack(&stack, save ? &replaced.stack : nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnTrap;
  sigemptyset(&action.sa_mask);
  // SA_NODEFER: a fault inside the exit chain reaches the handler again, which then ends.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  for (std::size_t i = 0; i < std::size(kTrapped); ++i)
    sigaction(kTrapped[i], &action, save ? &replaced.actions[i] : nullptr);
  std::set_new_handler(OnHeapExhausted);
}

void ResetRunErrors() {
  run_error = RunErrorState{};
  in_trap = 0;
  if (!replaced.saved) return;
  for (std::size_t i = 0; i < std::size(kTrapped); ++i)
    sigaction(kTrapped[i], &replaced.actions[i], nullptr);
  sigaltstack(&replaced.stack, nullptr);
  std::set_new_handler(nullptr);
  replaced = Replaced{};
}

const PowerOnReset at_power_on{ResetStage::kHostResources, &ResetRunErrors};

}  // namespace host
}  // namespace platform
