// DOS directory services over the host file system.
#include "platform/dos_directories.h"

namespace platform {

uint8_t DosCurrentDrive() {
  return 2;
}
uint16_t DosGetCurrentDirectory(uint8_t, std::string& directory) {
  directory.clear();
  return 0;
}
uint16_t DosChangeDirectory(const std::string&) {
  return 3;
}
uint16_t DosFindFirst(const std::string&, uint16_t, DosSearchRecord&) {
  return 2;
}

}  // namespace platform
