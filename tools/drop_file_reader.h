// Reading a drop file from disk: its form from its name (DOOR32.SYS, DOOR.SYS) unless given,
// its bytes kept for writing back, and the call parsed from them.
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tools/door32_sys.h"
#include "tools/door_sys.h"
#include "tools/drop_file.h"

namespace vaskor::tools {

// A drop file is a few hundred bytes; anything far past that is not one, and is not read
// into memory whole.
inline constexpr std::size_t kDropFileMaxBytes = 64 * 1024;

inline std::optional<DropFormat> FormatOfName(const std::string& path) {
  const std::string base = UpperCase(path.substr(path.find_last_of('/') + 1));
  if (base == "DOOR32.SYS") return DropFormat::Door32Sys;
  if (base == "DOOR.SYS") return DropFormat::DoorSys;
  return std::nullopt;
}

inline std::optional<DropFormat> FormatNamed(const std::string& name) {
  const std::string upper = UpperCase(name);
  if (upper == "DOOR32.SYS" || upper == "DOOR32") return DropFormat::Door32Sys;
  if (upper == "DOOR.SYS" || upper == "DOORSYS") return DropFormat::DoorSys;
  return std::nullopt;
}

inline DropFile ParseDropFile(const std::string& bytes, const std::string& name,
                              DropFormat format) {
  const DropFileLines lines(bytes, name);
  return format == DropFormat::Door32Sys ? ParseDoor32Sys(lines) : ParseDoorSys(lines);
}

struct ReadDrop {
  std::string bytes;
  DropFile call;
};

inline ReadDrop ReadDropFile(const std::string& path, std::optional<DropFormat> format) {
  if (!format) format = FormatOfName(path);
  if (!format)
    throw LaunchError{path + ": not named DOOR32.SYS or DOOR.SYS; say which it is with --format"};
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LaunchError{path + ": cannot be read"};
  std::string bytes;
  bytes.resize(kDropFileMaxBytes + 1);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw LaunchError{path + ": cannot be read"};
  if (bytes.size() > kDropFileMaxBytes)
    throw LaunchError{path + ": longer than " + std::to_string(kDropFileMaxBytes) +
                      " bytes, which no drop file is"};
  return {bytes, ParseDropFile(bytes, path, *format)};
}

}  // namespace vaskor::tools
