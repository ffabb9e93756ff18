#include "app/config_file.h"

#include "kit/core/shared_text_file.h"

namespace quendril {

std::array<std::string, kConfigLineCount + 1> ConfigLines;
int ConfigLinesRead = 0;

bool ReadConfigFile(const std::string& name) {
  vaskor::SharedTextFile file;
  // Other programs may read the file meanwhile, not change it.
  vaskor::AssignShared(file, name, true, false);
  if (vaskor::ResetShared(file) != 0) return false;
  std::string line;
  ConfigLinesRead = 0;
  for (int n = 1; !vaskor::SharedEof(file); ++n) {
    if (vaskor::ReadSharedLine(file, line) != 0) break;
    if (n <= kConfigLineCount) ConfigLines[n] = line;  // lines after the 40th are not kept
    ConfigLinesRead = n;
  }
  vaskor::CloseShared(file);
  return true;
}

const std::string& BulletinDir() {
  return ConfigLines[kBulletinDirLine];
}

}  // namespace quendril
