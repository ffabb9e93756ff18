// A temporary directory tree mapped as drive D: and made the current directory, with files
// and small host programs in it, for the shell's tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vaskor::testing {

class DosTree {
 public:
  DosTree() {
    char pattern[] = "/tmp/vaskor-shell-XXXXXX";
    root_ = mkdtemp(pattern);
    setenv("VASKOR_DRIVE_D", root_.c_str(), 1);
    unsetenv("TMP");
    unsetenv("TEMP");
  }
  ~DosTree() {
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  const std::string& Root() const { return root_; }
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

  void Directory(const std::string& relative) {
    std::filesystem::create_directories(Host(relative));
  }
  void File(const std::string& relative, const std::string& text = "x") {
    std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
    std::ofstream(Host(relative)) << text;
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
  std::string root_;
};

}  // namespace vaskor::testing
