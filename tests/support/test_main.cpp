// The test programs' start. The modelled PC boots from the test process's environment before
// the first test, as the door's start-up boots it; the test programs are linked with this
// main before GoogleTest's own, which is then left out.
#include <gtest/gtest.h>

#include "platform/linux/testing/boot_hooks.h"

namespace {

class MachineBoot : public ::testing::Environment {
 public:
  void SetUp() override { platform::host::test::Boot(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new MachineBoot);
  return RUN_ALL_TESTS();
}
