// Quendril: the bulletin-menu door.
#include <cstdio>

#include "app/bulletin_menu.h"
#include "app/door_check.h"
#include "app/host_arguments.h"
#include "platform/runtime.h"

int main(int argc, char** argv) {
  quendril::HostArguments host = quendril::TakeHostArguments(argc, argv);
  const int count = static_cast<int>(host.rest.size()) - 1;
  if (host.help || host.version) {
    // Answered before anything of the door starts: no file is read, no terminal taken.
    std::fputs((host.help ? quendril::HelpText() : quendril::VersionText()).c_str(), stdout);
    return 0;
  }
  if (host.check) {
    platform::InitializeForCheck(count, host.rest.data());
    return quendril::CheckDoor();
  }
  platform::Initialize(count, host.rest.data());
  quendril::RunDoor();
}
