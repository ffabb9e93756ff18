// The exit chain and Halt: each procedure taken out before it runs, the chain run to its
// end, the exit code, and the run-time error report.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/testing/test_hooks.h"
#include "platform/runtime.h"

namespace {

std::string order;
platform::ExitProcedure saved_first = nullptr, saved_second = nullptr;

void First() {
  order += "1";
  platform::SetExitProc(saved_first);
}
void Second() {
  order += "2";
  EXPECT_EQ(platform::GetExitProc(), nullptr);  // taken out before it runs
  platform::SetExitProc(saved_second);
}
void ClearsTheError() {
  order += "c";
  platform::ClearRunError();
}

class ExitChain : public testing::Test {
 protected:
  void SetUp() override {
    order.clear();
    platform::host::ThrowOnHalt(true);
  }
};

TEST_F(ExitChain, HaltRunsTheChainLastInstalledFirst) {
  saved_first = platform::GetExitProc();
  platform::SetExitProc(First);
  saved_second = platform::GetExitProc();
  platform::SetExitProc(Second);
  try {
    platform::Halt(7);
    FAIL() << "Halt returned";
  } catch (const platform::host::HaltCalled& halt) {
    EXPECT_EQ(halt.code, 7);
  }
  EXPECT_EQ(order, "21");
  EXPECT_EQ(platform::GetExitProc(), nullptr);
  EXPECT_EQ(platform::ExitCode(), 7);
}

TEST_F(ExitChain, RunErrorIsReportedUnlessAnExitProcedureClearsIt) {
  try {
    platform::RunError(201);
  } catch (const platform::host::HaltCalled& halt) {
    EXPECT_EQ(halt.code, 201);
  }
  EXPECT_TRUE(platform::RunErrorPending());
  EXPECT_EQ(platform::RunErrorCode(), 201);
  const std::string out = platform::host::StandardOutputText();
  EXPECT_NE(out.find("Runtime error 201 at "), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 3), ".\r\n");

  platform::SetExitProc(ClearsTheError);
  try {
    platform::RunError(204);
  } catch (const platform::host::HaltCalled& halt) {
    EXPECT_EQ(halt.code, 0);  // the exit procedure reported it and cleared it
  }
  EXPECT_EQ(order, "c");
  EXPECT_FALSE(platform::RunErrorPending());
  EXPECT_EQ(platform::host::StandardOutputText().find("Runtime error 204"), std::string::npos);
}

}  // namespace
