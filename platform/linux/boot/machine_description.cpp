// Questions the parts of the platform ask of the machine's description.
#include "platform/linux/boot/machine_description.h"

namespace platform::host {

// Looks things up in a description or an environment list and changes neither. DriveRoot returns a
// reference into the description, valid only as long as that lives, or a static empty string for a
// letter outside 'A' to 'Z'.
const std::string& DriveRoot(const MachineDescription& description, char letter) {
  static const std::string kNone;
  if (letter < 'A' || letter > 'Z') return kNone;
  return description.drives[letter - 'A'];
}

std::vector<std::string> WiredLines(const MachineDescription& description) {
  std::vector<std::string> lines;
  for (const std::optional<ComWiring>& wiring : description.com)
    if (wiring) lines.push_back(wiring->line);
  return lines;
}

std::optional<std::string> EnvironmentValue(const std::vector<std::string>& environment,
                                            const std::string& name) {
  for (const std::string& entry : environment) {
    // The size test keeps the index in range, and the '=' stops TMP from matching "TMPDIR=/x".
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        entry.compare(0, name.size(), name) == 0)
      return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

}  // namespace platform::host
