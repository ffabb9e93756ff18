// DOS file services (INT 21h) over the host file system. A DOS path ("C:\BBS\PCEDOOR.DA0",
// "..\bull1.ans") maps to a host path: drive C: is the host root unless VASKOR_DRIVE_<letter>
// names a host directory for that letter, "/" and "\" both separate, and each component is
// matched without regard to case. Open modes and sharing modes hold across processes.
// Every call returns 0 or a DOS error code (2 file not found, 3 path not found, 4 too many
// open files, 5 access denied, 6 bad handle, 12 bad access code, 15 bad drive, 32 sharing
// violation...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using DosHandle = uint16_t;
inline constexpr DosHandle kNoHandle = 0xFFFF;

// Open-mode byte: bits 0-2 access (0 read, 1 write, 2 both), bits 4-6 sharing (0
// compatibility, 1 deny read/write, 2 deny write, 3 deny read, 4 deny none), bit 7 no
// inheritance.
uint16_t DosOpen(const std::string& path, uint8_t mode, DosHandle& handle);           // 3Dh
uint16_t DosCreate(const std::string& path, uint16_t attributes, DosHandle& handle);  // 3Ch
// 5Ah: creates a file with a unique name in the directory, which must end in "\"; the full
// name is appended to the directory.
uint16_t DosCreateUnique(std::string& directory, uint16_t attributes, DosHandle& handle);
uint16_t DosClose(DosHandle handle);                                                      // 3Eh
uint16_t DosRead(DosHandle handle, void* buffer, uint16_t count, uint16_t& done);         // 3Fh
uint16_t DosWrite(DosHandle handle, const void* buffer, uint16_t count, uint16_t& done);  // 40h
uint16_t DosSeek(DosHandle handle, int32_t offset, uint8_t method, uint32_t& position);   // 42h
uint16_t DosDelete(const std::string& path);                                              // 41h
uint16_t DosGetAttributes(const std::string& path, uint16_t& attributes);                 // 4300h
uint16_t DosDuplicate(DosHandle handle, DosHandle& copy);                                 // 45h
uint16_t DosForceDuplicate(DosHandle handle, DosHandle target);                           // 46h
uint16_t DosIsRemote(DosHandle handle, bool& remote);                                     // 440Ah

inline constexpr uint16_t kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04,
                          kAttrVolume = 0x08, kAttrDirectory = 0x10, kAttrArchive = 0x20;

// Current drive and directory ("C:\WORK"), and the host path a DOS path maps to (empty when
// the drive is not mapped).
std::string CurrentDirectory();
std::string HostPath(const std::string& dosPath);

// The program's environment block as "NAME=value" entries, in order.
std::vector<std::string> ProgramEnvironment();

}  // namespace platform
