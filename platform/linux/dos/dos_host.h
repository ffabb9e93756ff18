// The DOS file services' host side: paths, the handle table and the sharing locks. Internal
// to the Linux platform.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace platform::host {

inline constexpr uint16_t kDosFileNotFound = 2, kDosPathNotFound = 3, kDosTooManyFiles = 4,
                          kDosAccessDenied = 5, kDosBadHandle = 6, kDosBadAccessCode = 12,
                          kDosBadDrive = 15, kDosNoMoreFiles = 18, kDosSharingViolation = 32,
                          kDosFileExists = 80, kDosInvalidFunction = 1;

// The DOS devices a file name may stand for: NUL (the null device) and CON (the keyboard
// for reading, standard output for writing), named as the last component of a path in any
// directory, with or without an extension or a colon ("C:\BBS\NUL", "con:", "NUL.TXT").
enum class DosDevice : uint8_t { kNone, kNul, kCon };
DosDevice DeviceNamed(const std::string& dosPath);

// A DOS path resolved on the host: every directory on the way exists (matched without regard
// to case); the last component is the existing entry when there is one, else the name as
// given. Returns 0 or 3 (a directory on the way is missing), 15 (drive not mapped), 2 (an
// empty name). The entry's state, as stat gives it, goes to state when it is asked for: an
// st_mode of 0 when the entry is not there or leads nowhere (a device's name, a broken link).
uint16_t ResolveDosPath(const std::string& dosPath, std::string& hostPath, bool& exists,
                        struct stat* state = nullptr);

// Relative paths start at the host's working directory, which only the door's own change of
// directory moves: it is read from the host at the boot and after each change.
void NoteWorkingDirectory();

// The components of a path, split at "\" and "/"; empty ones (doubled separators) are
// dropped.
std::vector<std::string> SplitComponents(const std::string& path);

// The DOS error for a host errno.
uint16_t DosErrorFor(int hostErrno);

// A file's read-only attribute: no write permission for the owner (so for root too, who may
// write anyway), or none for us.
bool ReadOnlyOnHost(const std::string& hostPath, const struct stat& info);

// Access and sharing of an open, taken as open-file-description locks on the file so that
// they hold across processes. Returns 0 or 32 (another open conflicts).
enum class Access : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum class Sharing : uint8_t {
  kCompatibility = 0,
  kDenyAll = 1,
  kDenyWrite = 2,
  kDenyRead = 3,
  kDenyNone = 4
};
uint16_t TakeSharing(int fd, Access access, Sharing sharing);

// The host descriptor behind a DOS handle (standard handles included), or -1: for running a
// child program with the door's handles. The handle's position is the descriptor's offset
// from then on.
int HostDescriptor(DosHandle handle);
// A child program has run, which may have written to any file: what the handles read ahead
// is read again.
void ForgetReadAheads();
// The handle is CON (as handles 0-2 are unless redirected), not a file or NUL.
bool IsConsoleHandle(DosHandle handle);

}  // namespace platform::host
