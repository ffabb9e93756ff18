// A temporary directory tree mapped as drive D: and made the current directory, with files
// and small host programs in it, for the shell's tests. The machine boots with the tree as
// D: and without TMP and TEMP in its environment.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/shell/command_resolution.h"
#include "platform/linux/testing/boot_hooks.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace vaskor::testing {

class DosTree {
 public:
  DosTree() : machine_(platform::host::test::StartDescription()) {
    machine_.drives['D' - 'A'] = dir_.path();
    Unset("TMP");
    Unset("TEMP");
    Boot();
  }
  const std::string& Root() const { return dir_.path(); }

  // The machine the tree boots: a test changes it and boots again, before the kit starts.
  platform::host::MachineDescription& Machine() { return machine_; }
  void Boot() {
    platform::host::BootMachine(machine_);
    // The kit's environment table lived in the old machine's heap.
    EnvTable = nullptr;
    EnvCount = 0;
  }
  // An entry of the machine's environment, "NAME=value", in place of the one of that name.
  void Set(const std::string& entry) {
    Unset(entry.substr(0, entry.find('=')));
    machine_.environment.push_back(entry);
  }
  void Unset(const std::string& name) {
    std::erase_if(machine_.environment, [&name](const std::string& entry) {
      return entry.compare(0, name.size() + 1, name + "=") == 0;
    });
  }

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
  // The host's working directory, where the DOS current directory starts: the machine boots
  // again there.
  void Enter(const std::string& relative) {
    if (chdir(Host(relative).c_str()) == 0) Boot();
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Host(relative));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  ScratchDir dir_;
  platform::host::MachineDescription machine_;
};

}  // namespace vaskor::testing
