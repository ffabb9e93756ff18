// Scratch directories: made with mkdtemp, so tests that run side by side never share one.
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace vaskor::testing {
namespace {

namespace fs = std::filesystem;

// Read once: a test that changes the temporary-directory variables does not move the
// directories of the tests after it.
const std::string& TempRoot() {
  static const std::string root = ::testing::TempDir();
  return root;
}

// A test may have made a folder read-only; its entries can go only once it is writable
// again. Links are not followed, so nothing outside the directory changes.
void MakeWritable(const fs::path& root) {
  std::error_code ignored;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(root, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored) && it->is_directory(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
}

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = TempRoot() + "quendril-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("no scratch directory in " + TempRoot() + ": " + std::strerror(errno));
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  MakeWritable(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace vaskor::testing
