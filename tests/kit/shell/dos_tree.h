// A temporary directory tree mapped as drive D: and made the current directory, with files
// and small host programs in it, for the shell's tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace vaskor::testing {

class DosTree {
 public:
  DosTree() {
    setenv("VASKOR_DRIVE_D", dir_.path().c_str(), 1);
    unsetenv("TMP");
    unsetenv("TEMP");
  }
  const std::string& Root() const { return dir_.path(); }
  std::string Host(const std::string& relative) const { return dir_.Host(relative); }

  void Directory(const std::string& relative) {
    std::filesystem::create_directories(Host(relative));
  }
  void File(const std::string& relative, const std::string& text = "x") {
    std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
    WriteFile(Host(relative), text);
  }
  // A host program: a shell script, executable.
  void Program(const std::string& relative, const std::string& script) {
    File(relative, "#!/bin/sh\n" + script + "\n");
    chmod(Host(relative).c_str(), 0755);
  }
  void ReadOnly(const std::string& relative) { chmod(Host(relative).c_str(), 0555); }
  // The host's working directory, where the DOS current directory starts.
  void Enter(const std::string& relative) { chdir(Host(relative).c_str()); }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Host(relative));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  ScratchDir dir_;
};

}  // namespace vaskor::testing
