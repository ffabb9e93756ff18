// A file written for a test: the bytes as given, replacing whatever the file held.
#pragma once

#include <string>
#include <string_view>

namespace vaskor::testing {

// A file that cannot be written fails the test: what it goes on to check would be wrong.
void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace vaskor::testing
