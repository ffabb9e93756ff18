// Where the launcher finds what a call needs on the host: the door, the door directory it
// runs in, and the directory the call's own directory is made in. Each is refused, with what
// to give instead, when it will not do.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/board_files.h"
#include "tools/drop_file.h"
#include "tools/work_directory.h"

namespace vaskor::tools {

// The door's configuration, which its directory must hold.
inline constexpr const char* kDoorConfiguration = "QUENDRIL.CFG";

inline std::string Absolute(const std::string& path) {
  std::error_code ignored;
  std::string absolute = std::filesystem::absolute(path, ignored).lexically_normal().string();
  if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();  // "." gives "dir/"
  return absolute;
}

// The door named, else quendril beside the launcher.
inline std::string DoorProgram(const std::string& named) {
  namespace fs = std::filesystem;
  std::string door = named;
  if (door.empty()) {
    std::error_code failed;
    door = (fs::read_symlink("/proc/self/exe", failed).parent_path() / "quendril").string();
  }
  door = Absolute(door);
  if (::access(door.c_str(), X_OK) != 0 || fs::is_directory(door))
    throw LaunchError{"the door " + door +
                      " is not a program that can be run (name it with --door)"};
  return door;
}

// The door directory, which must hold the door's configuration: without it the door would
// end at once with an exit code the server takes for the sysop's.
inline std::string DoorDirectory(const std::string& named) {
  namespace fs = std::filesystem;
  const std::string dir = Absolute(named.empty() ? "." : named);
  if (!fs::is_directory(dir))
    throw LaunchError{"the door directory " + dir + " is not a directory"};
  std::error_code failed;
  const std::string config = EntryNamed(dir, kDoorConfiguration, failed);
  if (failed)
    throw LaunchError{"the door directory " + dir + " cannot be read: " + failed.message()};
  if (config.empty() || !fs::is_regular_file(config, failed))
    throw LaunchError{"the door directory " + dir + " has no " + kDoorConfiguration +
                      " (the door's configuration; name the directory with --dir)"};
  return dir;
}

// Where the call's directory is made, once it is known to be safe there.
inline std::string WorkDirectory(const std::string& named) {
  const char* temporary = std::getenv("TMPDIR");
  const bool fromEnvironment = temporary != nullptr && *temporary != '\0';
  const std::string dir = Absolute(!named.empty() ? named : fromEnvironment ? temporary : "/tmp");
  NeedSafeWorkDirectory(dir, !named.empty() ? "--work-dir" : fromEnvironment ? "TMPDIR" : "/tmp");
  return dir;
}

}  // namespace vaskor::tools
