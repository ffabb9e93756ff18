// The forms of drop file the launcher reads, one row each, and finding a form by a file's
// name or by what --format says.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "tools/door32_sys.h"
#include "tools/door_sys.h"
#include "tools/dorinfo_def.h"
#include "tools/drop_file.h"
#include "tools/drop_format.h"

namespace vaskor::tools {

inline constexpr DropFormat kDropFormats[] = {
    {"DOOR32.SYS",
     "DOOR32.SYS",
     IsDoor32SysName,
     {"door32.sys", "door32"},
     ParseDoor32Sys,
     LineSource::Handle,
     nullptr},
    {"DOOR.SYS",
     "DOOR.SYS",
     IsDoorSysName,
     {"door.sys", "doorsys"},
     ParseDoorSys,
     LineSource::ComPort,
     DoorSysWithTimeLeft},
    {"DORINFO1.DEF",
     "DORINFOn.DEF",
     IsDorinfoName,
     {"dorinfo1.def", "dorinfo"},
     ParseDorinfo,
     LineSource::ComPort,
     nullptr},
};

// The form a file's name (its last part, in any case) says, or nullptr.
inline const DropFormat* FormatOfName(const std::string& path) {
  const std::string base = UpperCase(path.substr(path.find_last_of('/') + 1));
  for (const DropFormat& format : kDropFormats)
    if (format.isNamed(base)) return &format;
  return nullptr;
}

// The form --format names, in any case, or nullptr.
inline const DropFormat* FormatNamed(const std::string& name) {
  const std::string upper = UpperCase(name);
  for (const DropFormat& format : kDropFormats)
    for (std::string_view option : format.options)
      if (upper == UpperCase(std::string(option))) return &format;
  return nullptr;
}

// "A, B or C" of what of gives for each form, in the table's order.
template <typename Of>
std::string EachFormat(Of of) {
  std::string list;
  constexpr std::size_t count = std::size(kDropFormats);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) list += i + 1 == count ? " or " : ", ";
    list += of(kDropFormats[i]);
  }
  return list;
}

inline DropFile ParseDropFile(const std::string& bytes, const std::string& name,
                              const DropFormat& format) {
  return format.parse(DropFileLines(bytes, name));
}

}  // namespace vaskor::tools
