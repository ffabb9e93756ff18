// The program's environment block: the host environment, entry by entry, in its order.
#include <string>
#include <vector>

#include "platform/dos_files.h"

extern char** environ;

namespace platform {

std::vector<std::string> ProgramEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

}  // namespace platform
