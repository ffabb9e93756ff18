// The board's own conference list (CONFER.CFG) and statistics (BBS.DAT), for a server that
// keeps them: taken from the directory the sysop names, whole records only, and copied into
// the launcher's directory beside the call's records.
#pragma once

#include <strings.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/record_file.h"
#include "tools/drop_file.h"

namespace vaskor::tools {

// No board keeps more conferences than the door can name (200), nor this much of statistics.
inline constexpr std::size_t kBoardFileMaxBytes = 1024 * 1024;

// The entry of dir called name in any case, or "" when there is none (or dir cannot be read:
// failed says so).
inline std::string EntryNamed(const std::string& dir, const std::string& name,
                              std::error_code& failed) {
  for (const auto& entry : std::filesystem::directory_iterator(dir, failed))
    if (::strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0)
      return entry.path().string();
  return "";
}

// The bytes of the board's file of the layout, or nothing when the board has none. A file
// that is not whole records is refused: the door would read it as no file at all.
inline std::optional<std::vector<uint8_t>> BoardFile(const std::string& dir,
                                                     const RecordLayout& layout) {
  if (dir.empty()) return std::nullopt;
  std::error_code failed;
  const std::string path = EntryNamed(dir, std::string(layout.fileName), failed);
  if (failed) throw LaunchError{dir + " (--bbs-dir): cannot be read: " + failed.message()};
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(kBoardFileMaxBytes + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in && !in.eof()) throw LaunchError{path + ": cannot be read"};
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kBoardFileMaxBytes)
    throw LaunchError{path + ": longer than " + std::to_string(kBoardFileMaxBytes) + " bytes"};
  if (CheckRecordFile(layout, bytes.size()).fault != RecordFileFault::None)
    throw LaunchError{path + ": " + std::to_string(bytes.size()) + " bytes is no whole number of " +
                      std::string(layout.name) + " records of " + std::to_string(layout.size)};
  return bytes;
}

}  // namespace vaskor::tools
