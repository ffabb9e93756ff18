// The door's host command line: the three long options a Linux program is expected to answer
// (--help, --version, --check), taken out before the door's own switches are read. Every
// other argument, an unknown "--x" included, reaches the switches as it was given.
#pragma once

#include <string>
#include <vector>

namespace quendril {

struct HostArguments {
  bool help = false;
  bool version = false;
  bool check = false;
  // argv without the three, program name first, for the door's own reading.
  std::vector<char*> rest;
};

HostArguments TakeHostArguments(int argc, char** argv);

std::string HelpText();
std::string VersionText();

}  // namespace quendril
