// The door's environment: the launcher's own, with the BBS home directory and the caller's
// line set for this call. The sysop's other settings (the console, the clock, drives, EMS)
// pass on as they are; any COM wiring the launcher was started with does not, since only the
// line of the drop file is the caller's.
#pragma once

#include <unistd.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/private_board.h"

extern char** environ;  // the process's environment (POSIX)

namespace vaskor::tools {

// The launcher's own environment, as it was started with it.
inline std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    env.emplace_back(*entry);
  return env;
}

inline bool IsComWiring(const std::string& entry) {
  constexpr std::string_view prefix = "VASKOR_COM";
  if (!entry.starts_with(prefix)) return false;
  std::size_t i = prefix.size();
  while (i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i]))) ++i;
  return i > prefix.size() && i < entry.size() && entry[i] == '=';
}

// The drive letters the environment maps (VASKOR_DRIVE_<letter> with a directory).
inline std::string MappedDrives(const std::vector<std::string>& env) {
  constexpr std::string_view prefix = "VASKOR_DRIVE_";
  std::string letters;
  for (const std::string& entry : env) {
    const std::size_t at = prefix.size();
    if (entry.starts_with(prefix) && entry.size() > at + 2 && entry[at] >= 'A' &&
        entry[at] <= 'Z' && entry[at + 1] == '=')
      letters += entry[at];
  }
  return letters;
}

inline std::vector<std::string> DoorEnvironment(const std::vector<std::string>& env,
                                                const std::optional<std::string>& com1,
                                                const DosHome& home) {
  std::vector<std::string> out;
  for (const std::string& entry : env) {
    const bool replaced =
        entry.starts_with("PCEXPRESS=") || IsComWiring(entry) ||
        (!home.driveVariable.empty() && entry.starts_with(home.driveVariable + "="));
    if (!replaced) out.push_back(entry);
  }
  out.push_back("PCEXPRESS=" + home.pcexpress);
  if (!home.driveVariable.empty()) out.push_back(home.driveVariable + "=" + home.driveRoot);
  if (com1) out.push_back("VASKOR_COM1=" + *com1);
  return out;
}

}  // namespace vaskor::tools
