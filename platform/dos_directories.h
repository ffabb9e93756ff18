// DOS directory services (INT 21h 19h, 47h, 3Bh, 4Eh) over the host file system, with the drive
// mapping of platform/dos_files.h. A drive that is mapped to a host directory that does not
// exist is a drive that is not ready: the call raises a critical error (INT 24h: the handler
// installed on vector 24h is called, and the call fails as after "Fail").
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// INT 21h 19h: the current drive, 0 = A:.
uint8_t DosCurrentDrive();
// INT 21h 47h: the current directory of a drive (0 = current drive, 1 = A:...), without the
// drive and leading "\" ("" at the root, "BBS\DOORS" below). 0, or 15 for a bad drive.
uint16_t DosGetCurrentDirectory(uint8_t drive, std::string& directory);
// INT 21h 3Bh: change the current directory of the drive the path names. 0, 3 or 15.
uint16_t DosChangeDirectory(const std::string& path);

// INT 21h 4Eh: the first entry matching a path whose last part may hold "?" and "*", with
// the attribute mask (hidden, system and directory entries are found only when asked). 0,
// 2 file not found, 3 path not found, 18 no more files.
struct DosSearchRecord {
  uint8_t attributes = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
  std::string name;  // 8.3, upper case
};
uint16_t DosFindFirst(const std::string& path, uint16_t attributes, DosSearchRecord& found);

}  // namespace platform
