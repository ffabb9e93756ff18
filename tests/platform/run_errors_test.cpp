// Traps of the run-time: a division by zero, a bad pointer and heap exhaustion end the
// program through the exit chain with their error codes; a second fault during the chain
// still ends it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "platform/linux/testing/boot_hooks.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/runtime.h"

namespace {

char program[] = "door";
char* arguments[] = {program, nullptr};

// Kept out of the compiler's sight, so the write is a real access to an unmapped page.
uintptr_t FaultAddress() {
  volatile uintptr_t address = 16;
  return address;
}

// A real division on the processor, which the undefined-behaviour checker must not take over.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) int Divide(int dividend, int divisor) {
  return dividend / divisor;
}

// AArch64's (and RISC-V's) divide instruction gives a result for a zero divisor and raises
// nothing, so there is no trap there to become run-time error 200. The kit itself never
// divides by a value that may be zero (each such divisor is tested first): only the tests of
// the trap are left out there.
bool DivisionByZeroTraps() {
#if defined(__aarch64__) || defined(__riscv)
  return false;
#else
  return true;
#endif
}
#define SKIP_UNLESS_DIVISION_BY_ZERO_TRAPS() \
  if (!DivisionByZeroTraps()) GTEST_SKIP() << "this processor does not trap a division by zero"

// The program's start, headless even when the tests run straight from a terminal.
void StartHeadless(int argc, char** argv) {
  platform::host::test::BootWith(
      [](platform::host::MachineDescription& machine) { machine.headless = true; });
  platform::host::StartProgram(argc, argv);
}

void Start() {
  platform::host::ThrowOnHalt(false);
  StartHeadless(1, arguments);
}

void SaysShutdown() {
  const char text[] = "exit procedure ran\n";
  if (write(STDERR_FILENO, text, sizeof text - 1) < 0) {
  }
}

[[gnu::noinline]] void FaultsAgain() {
  volatile int* nowhere = reinterpret_cast<volatile int*>(FaultAddress());
  *nowhere = 1;
}

// The error's address as segment:offset is the faulting instruction's offset in the program's
// image: here one inside FaultsAgain (whose address on 32-bit ARM carries the Thumb bit).
void SaysWhetherTheAddressIsTheFault() {
  const auto function = reinterpret_cast<uintptr_t>(&FaultsAgain) & ~uintptr_t{1};
  Dl_info image{};
  const bool found = dladdr(reinterpret_cast<void*>(function), &image) != 0;
  const uintptr_t start = function - reinterpret_cast<uintptr_t>(image.dli_fbase);
  const uintptr_t reported =
      (uintptr_t{platform::RunErrorSegment()} << 16) | platform::RunErrorOffset();
  const bool inside = found && reported >= start && reported < start + 256;
  const char* text = inside ? "at the faulting instruction\n" : "elsewhere\n";
  if (write(STDERR_FILENO, text, std::strlen(text)) < 0) {
  }
}

void ReportsAndClears() {
  if (platform::RunErrorPending() && platform::RunErrorCode() == 200) platform::ClearRunError();
}

TEST(RunErrorsDeathTest, DivisionByZeroIsRunError200) {
  SKIP_UNLESS_DIVISION_BY_ZERO_TRAPS();
  EXPECT_EXIT(
      {
        Start();
        platform::SetExitProc(SaysShutdown);
        volatile int zero = 0;
        volatile int result = Divide(10, zero);
        (void)result;
      },
      testing::ExitedWithCode(200), "exit procedure ran");
}

TEST(RunErrorsDeathTest, AnExitProcedureThatReportsTheErrorEndsWithCode0) {
  SKIP_UNLESS_DIVISION_BY_ZERO_TRAPS();
  EXPECT_EXIT(
      {
        Start();
        platform::SetExitProc(ReportsAndClears);
        volatile int zero = 0;
        volatile int result = Divide(10, zero);
        (void)result;
      },
      testing::ExitedWithCode(0), "");
}

TEST(RunErrorsDeathTest, BadPointerIsRunError204) {
  EXPECT_EXIT(
      {
        Start();
        platform::SetExitProc(SaysShutdown);
        volatile int* nowhere = reinterpret_cast<volatile int*>(FaultAddress());
        *nowhere = 1;
      },
      testing::ExitedWithCode(204), "exit procedure ran");
}

TEST(RunErrorsDeathTest, ABadPointersAddressIsTheFaultingInstruction) {
  EXPECT_EXIT(
      {
        Start();
        platform::SetExitProc(SaysWhetherTheAddressIsTheFault);
        FaultsAgain();
      },
      testing::ExitedWithCode(204), "at the faulting instruction");
}

TEST(RunErrorsDeathTest, AFaultInsideTheExitChainStillEndsTheProgram) {
  SKIP_UNLESS_DIVISION_BY_ZERO_TRAPS();
  EXPECT_EXIT(
      {
        Start();
        platform::SetExitProc(FaultsAgain);
        volatile int zero = 0;
        volatile int result = Divide(10, zero);
        (void)result;
      },
      testing::ExitedWithCode(200), "");
}

TEST(RunErrorsDeathTest, HeapExhaustionIsRunError203) {
  EXPECT_EXIT(
      {
        Start();
        std::new_handler handler = std::get_new_handler();
        ASSERT_NE(handler, nullptr);
        handler();  // what operator new calls when the host has no memory left
      },
      testing::ExitedWithCode(203), "");
}

TEST(RunErrorsDeathTest, ReturningFromMainRunsTheExitChain) {
  EXPECT_EXIT(
      {
        Start();
        platform::SetExitProc(SaysShutdown);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "exit procedure ran");
}

// The DOS run-time's report, once, on standard output, and the error code as exit code.
TEST(RunErrors, AnUnreportedErrorIsPrintedOnceAtTheEnd) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    Start();
    platform::RunError(201);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 201);
  ASSERT_EQ(text.rfind("Runtime error 201 at ", 0), 0u) << text;
  EXPECT_EQ(text.size(), std::string("Runtime error 201 at 0000:0000.\n").size()) << text;
}

TEST(CommandLine, ParametersAndVersion) {
  char first[] = "-N3", second[] = "/L";
  char* argv[] = {program, first, second, nullptr};
  StartHeadless(3, argv);
  EXPECT_EQ(platform::ParamCount(), 2);
  EXPECT_EQ(platform::ParamStr(1), "-N3");
  EXPECT_EQ(platform::ParamStr(2), "/L");
  EXPECT_EQ(platform::ParamStr(3), "");
  EXPECT_EQ(platform::ParamStr(0), "door");
  EXPECT_EQ(platform::DosVersion() & 0xFF, 6);
  EXPECT_EQ(platform::DosVersion() >> 8, 22);
}

}  // namespace
