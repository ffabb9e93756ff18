// Writing a test's files in one place, so a failed write shows as the test's failure.
#include "tests/support/write_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vaskor::testing {

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

}  // namespace vaskor::testing
