// Reading a drop file from disk: its form from its name unless given, its bytes kept for
// writing back, and the call parsed from them.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "tools/drop_file.h"
#include "tools/drop_format.h"
#include "tools/drop_formats.h"

namespace vaskor::tools {

// A drop file is a few hundred bytes; anything far past that is not one, and is not read
// into memory whole.
inline constexpr std::size_t kDropFileMaxBytes = 64 * 1024;

struct ReadDrop {
  std::string bytes;
  DropFile call;
  const DropFormat* format;
};

// format: the form --format named, or nullptr for the one the name says.
inline ReadDrop ReadDropFile(const std::string& path, const DropFormat* format) {
  if (format == nullptr) format = FormatOfName(path);
  if (format == nullptr)
    throw LaunchError{path + ": not named " +
                      EachFormat([](const DropFormat& f) { return f.fileNames; }) +
                      "; say which it is with --format"};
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
  return {bytes, ParseDropFile(bytes, path, *format), format};
}

}  // namespace vaskor::tools
