// A directory of one test's own under the temporary directory, removed with everything in
// it when the test is done with it.
#pragma once

#include <string>

namespace vaskor::testing {

class ScratchDir {
 public:
  // Throws when no directory can be made: the test fails instead of writing elsewhere.
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory's host path, without a closing slash.
  const std::string& path() const { return path_; }
  // A file or folder in it, named relative to it.
  std::string Host(const std::string& relative) const { return path_ + "/" + relative; }
  // The directory as the door names it: a DOS path ending in a backslash.
  std::string Dos() const { return path_ + "\\"; }

 private:
  std::string path_;
};

}  // namespace vaskor::testing
