// The host put back as a test process finds it: each part at power-on, then the boot.
#include "platform/linux/testing/host_reset.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/runtime/power_on.h"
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

  ResetToPowerOn();

  if (chdir(start_directory.c_str()) != 0) {
    std::perror(start_directory.c_str());
    std::abort();
  }
  Boot();
}

}  // namespace platform::host::test
