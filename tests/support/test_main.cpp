// The test programs' start. Every test starts clean, as if its program had just started for
// it alone: before each one the host goes back to power-on and boots from the test process's
// environment, as the door's start-up boots it, and the kit goes back to its state before
// start-up. A test can therefore run in any order with the others, in one process
// (--gtest_shuffle) as well as in a process of its own.
#include <gtest/gtest.h>

#include "kit/core/kit_init.h"
#include "platform/linux/testing/host_reset.h"

namespace {

class CleanStart : public ::testing::EmptyTestEventListener {
 public:
  // Before the test's fixture is made, so the fixture builds on the clean state.
  void OnTestStart(const ::testing::TestInfo&) override {
    platform::host::test::ResetHost();
    vaskor::ResetKit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CleanStart);
  return RUN_ALL_TESTS();
}
