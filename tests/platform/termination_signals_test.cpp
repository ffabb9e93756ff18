// One termination signal ends the program through its exit chain at the next host call that
// could last (a reactor pass, a file read, a wait on host time such as a delay), with exit
// code 128 + the signal; never while a child program has the door's memory away, and then at
// the door's next wait.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/runtime_state.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/runtime.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace {

int chain_runs = 0;
void CountChainRun() {
  ++chain_runs;
}

// The exit code a call ends the program with (a halt throws in tests); -1 when it returns.
int HaltCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const platform::host::HaltCalled& halt) {
    return halt.code;
  }
  return -1;
}

class TerminationSignals : public testing::Test {
 protected:
  void SetUp() override {
    platform::host::InstallTerminationSignals();
    platform::host::ThrowOnHalt(true);
    platform::host::ForgetTermination();
    vaskor::testing::WriteFile(directory_.Host("SCREEN.ANS"), "a screen");
    ASSERT_EQ(platform::DosOpen(directory_.Host("SCREEN.ANS"), 0x40, screen_), 0);
    chain_runs = 0;
    platform::SetExitProc(CountChainRun);
  }
  void TearDown() override {
    platform::SetExitProc(nullptr);
    platform::host::ForgetTermination();
    platform::DosClose(screen_);
  }

 public:
  void ReadScreen() {
    char buffer[4];
    uint16_t done = 0;
    platform::DosRead(screen_, buffer, sizeof buffer, done);
  }

 protected:
  vaskor::testing::ScratchDir directory_;
  platform::DosHandle screen_ = platform::kNoHandle;
};

TEST_F(TerminationSignals, EndTheProgramAtTheNextCallThatCouldLast) {
  const struct {
    const char* where;
    int signal;
    std::function<void(TerminationSignals&)> call;
  } cases[] = {
      {"a reactor pass", SIGTERM, [](TerminationSignals&) { platform::host::RunEvents(0); }},
      {"a file read", SIGTERM, [](TerminationSignals& t) { t.ReadScreen(); }},
      {"a wait on host time", SIGTERM,
       [](TerminationSignals&) { platform::WaitHostMicroseconds(0); }},
      {"a reactor pass", SIGHUP, [](TerminationSignals&) { platform::host::RunEvents(0); }},
      {"a reactor pass", SIGINT, [](TerminationSignals&) { platform::host::RunEvents(0); }},
      {"a reactor pass", SIGQUIT, [](TerminationSignals&) { platform::host::RunEvents(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.where) + ", signal " + std::to_string(c.signal));
    platform::host::ForgetTermination();
    chain_runs = 0;
    platform::SetExitProc(CountChainRun);
    EXPECT_EQ(HaltCode([&] { c.call(*this); }), -1);  // nothing pending: nothing happens
    raise(c.signal);
    EXPECT_TRUE(platform::host::TerminationPending());
    EXPECT_EQ(HaltCode([&] { c.call(*this); }), 128 + c.signal);
    EXPECT_EQ(chain_runs, 1);
  }
}

TEST_F(TerminationSignals, TheSameRequestAgainAtOnceIsOneRequest) {
  raise(SIGHUP);
  raise(SIGTERM);  // the process would be gone here were this the second request
  EXPECT_EQ(HaltCode([] { platform::host::RunEvents(0); }), 128 + SIGHUP);
  EXPECT_EQ(chain_runs, 1);
}

TEST_F(TerminationSignals, WaitWhileAChildRunsAndEndAtTheNextWaitAfterIt) {
  platform::host::HoldTermination();
  raise(SIGTERM);
  EXPECT_EQ(HaltCode([] { platform::host::RunEvents(0); }), -1);
  EXPECT_EQ(HaltCode([this] { ReadScreen(); }), -1);
  EXPECT_TRUE(platform::host::TerminationPending());  // the wait for the child ends it
  // The child is gone; the door reads its memory back from the swap file.
  platform::host::ReleaseTerminationAtNextWait();
  EXPECT_EQ(HaltCode([this] { ReadScreen(); }), -1);
  EXPECT_EQ(chain_runs, 0);
  EXPECT_EQ(HaltCode([] { platform::host::RunEvents(0); }), 128 + SIGTERM);
  EXPECT_EQ(chain_runs, 1);
}

}  // namespace
