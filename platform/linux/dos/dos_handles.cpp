// The DOS handle table and the file services on it: handles 0-4 are the standard devices
// (input, output, error, AUX, PRN), opened files take the lowest free handle from 5 up to
// the 20 handles of a DOS process. Only regular files of the host are files: a FIFO, a
// device, a directory or a socket under a file's name is no file at all (error 2), so that
// nothing the kit opens by name can make it wait for a writer or read without end. The DOS
// devices NUL and CON are devices under their own names.
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/console_output.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/linux/dos/dos_host.h"
#include "platform/linux/dos/dos_watch_points.h"
#include "platform/linux/dos/read_ahead.h"
#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/power_on.h"
#include "platform/linux/runtime/runtime_state.h"
#include "platform/video.h"

namespace platform {
namespace {

using host::Access;
using host::ReadAhead;
using host::Sharing;

constexpr int kHandleCount = 20;
constexpr DosHandle kFirstFileHandle = 5;
constexpr uint8_t kAccessMask = 0x07, kReservedBit = 0x08, kNoInherit = 0x80;

// kConsole is CON opened for reading and writing: keys in, standard output out.
enum class Kind : uint8_t { kClosed, kFile, kConsoleIn, kConsoleOut, kConsole, kNullDevice };

struct OpenFile {
  Kind kind = Kind::kClosed;
  int fd = -1;
  Access access = Access::kReadWrite;
  // A file opened for reading only is read no further than the size it had when opened: a
  // file that another program keeps writing to (a log shown as a bulletin) still ends.
  off_t readLimit = -1;
  // Which file it is, so that a write through one handle drops what the others read ahead.
  dev_t device = 0;
  ino_t inode = 0;
};

using HandleTable = std::array<OpenFile, kHandleCount>;
constexpr HandleTable kStandardHandles = {
    OpenFile{Kind::kConsoleIn, 0, Access::kRead},
    OpenFile{Kind::kConsoleOut, 1, Access::kWrite},
    OpenFile{Kind::kConsoleOut, 2, Access::kWrite},
    OpenFile{Kind::kNullDevice, -1, Access::kReadWrite},
    OpenFile{Kind::kNullDevice, -1, Access::kReadWrite},
};
HandleTable handles = kStandardHandles;
// Opens refused for another open's sharing mode since the last reset (for tests).
int32_t sharingRefusals = 0;
// Each handle's read-ahead, active while a file opened for reading only keeps its own position.
std::array<ReadAhead, kHandleCount> read_aheads;

OpenFile* Lookup(DosHandle handle) {
  if (handle >= kHandleCount || handles[handle].kind == Kind::kClosed) return nullptr;
  return &handles[handle];
}

int FreeHandle(DosHandle from) {
  for (int h = from; h < kHandleCount; ++h) {
    if (handles[h].kind == Kind::kClosed) return h;
  }
  return -1;
}

bool IsDirectoryPath(const std::string& hostPath) {
  struct stat info {};
  return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Something other than a regular file stands under the name (a missing name is not).
bool IsSpecialPath(const std::string& hostPath) {
  struct stat info {};
  return stat(hostPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// open() without waiting: a FIFO's open would wait for its other end, a terminal's for its
// carrier. Interrupted by a signal, it ends the program when that signal asks for it.
int OpenWithoutWaiting(const std::string& hostPath, int flags) {
  for (;;) {
    const int fd = open(hostPath.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
    host::EndIfTerminating();
  }
}

// Opens a host file for a DOS access, a regular file only, once its name has been looked at
// and found no special file: no device is opened at all (opening a serial port raises its
// DTR). The descriptor is looked at again, so that nothing put under the name in between gets
// through; then it waits on reads and writes again, as a file does. Writers get a descriptor
// that can also read when the file allows it, because the sharing locks need one. Returns 0
// or the DOS error, with the file's state in info.
uint16_t OpenLookedAt(const std::string& hostPath, Access access, int extraFlags, int& fd,
                      struct stat& info) {
  int flags = (access == Access::kRead ? O_RDONLY : O_RDWR) | extraFlags;
  fd = OpenWithoutWaiting(hostPath, flags);
  if (fd < 0 && errno == EACCES && access == Access::kWrite) {
    flags = O_WRONLY | extraFlags;
    fd = OpenWithoutWaiting(hostPath, flags);
  }
  if (fd < 0) return host::DosErrorFor(errno);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    fd = -1;
    return host::kDosFileNotFound;
  }
  // The status flags it was opened with, without O_NONBLOCK (F_SETFL takes only those).
  fcntl(fd, F_SETFL, flags);
  return 0;
}

// The same for a name not looked at yet.
uint16_t OpenHost(const std::string& hostPath, Access access, int extraFlags, int& fd,
                  struct stat& info) {
  fd = -1;
  if (IsSpecialPath(hostPath)) return host::kDosFileNotFound;
  return OpenLookedAt(hostPath, access, extraFlags, fd, info);
}

uint16_t Install(int fd, Access access, Sharing sharing, off_t readLimit, const struct stat& info,
                 DosHandle& handle) {
  if (const uint16_t error = host::TakeSharing(fd, access, sharing); error != 0) {
    close(fd);
    if (error == host::kDosSharingViolation) ++sharingRefusals;
    return error;
  }
  const int slot = FreeHandle(kFirstFileHandle);
  if (slot < 0) {
    close(fd);
    return host::kDosTooManyFiles;
  }
  const off_t limit = access == Access::kRead ? readLimit : -1;
  handles[slot] = OpenFile{Kind::kFile, fd, access, limit, info.st_dev, info.st_ino};
  // The kernel's own files, which say no size, are read as the host reads them.
  if (limit >= 0) read_aheads[slot].Start(limit);
  handle = static_cast<DosHandle>(slot);
  return 0;
}

// The file changes here: what any handle read ahead of it is read again.
void ForgetReadAheadsOf(dev_t device, ino_t inode) {
  for (int h = kFirstFileHandle; h < kHandleCount; ++h) {
    if (handles[h].kind == Kind::kFile && handles[h].device == device &&
        handles[h].inode == inode) {
      read_aheads[h].Forget();
    }
  }
}

// The handle's descriptor is to be shared (with a duplicate, with a child program): its
// offset is put where the handle's own position is, and is the position from now on.
void SharePosition(DosHandle handle) {
  ReadAhead& ahead = read_aheads[handle];
  if (!ahead.Active()) return;
  lseek(handles[handle].fd, ahead.Position(), SEEK_SET);
  ahead.Stop();
}

// A seek of a handle that keeps its own position: from the end it asks the host for the
// file's size, otherwise nothing.
uint16_t SeekAhead(const OpenFile& file, ReadAhead& ahead, int32_t offset, uint8_t method,
                   uint32_t& position) {
  off_t base = method == 0 ? 0 : ahead.Position();
  if (method == 2) {
    struct stat info {};
    if (fstat(file.fd, &info) != 0) return host::kDosInvalidFunction;
    base = info.st_size;
  }
  const off_t target = base + offset;
  if (target < 0) return host::kDosInvalidFunction;  // before the start of the file
  ahead.MoveTo(target);
  position = static_cast<uint32_t>(target);
  return 0;
}

// A handle on a DOS device: NUL reads nothing and takes everything; CON reads the keyboard
// and writes to standard output.
uint16_t InstallDevice(host::DosDevice device, Access access, DosHandle& handle) {
  const int slot = FreeHandle(kFirstFileHandle);
  if (slot < 0) return host::kDosTooManyFiles;
  OpenFile file{Kind::kNullDevice, -1, access};
  if (device == host::DosDevice::kCon) {
    file.kind = access == Access::kRead    ? Kind::kConsoleIn
                : access == Access::kWrite ? Kind::kConsoleOut
                                           : Kind::kConsole;
    file.fd = access == Access::kRead ? STDIN_FILENO : STDOUT_FILENO;
  }
  handles[slot] = file;
  handle = static_cast<DosHandle>(slot);
  return 0;
}

// The size a file opened for reading is read to: the size it had then. The kernel's own
// files (/proc) say 0 whatever they hold; they are read as far as they go.
off_t ReadLimitOf(int fd, const struct stat& info) {
  struct statfs where {};
  if (info.st_size == 0 && fstatfs(fd, &where) == 0 && where.f_type == PROC_SUPER_MAGIC) return -1;
  return info.st_size;
}

// Reads of a file opened for reading stop at the size it had when it was opened.
uint16_t ReadableCount(const OpenFile& file, uint16_t count) {
  if (file.readLimit < 0) return count;
  const off_t at = lseek(file.fd, 0, SEEK_CUR);
  if (at < 0) return count;
  if (at >= file.readLimit) return 0;
  return static_cast<uint16_t>(std::min<off_t>(count, file.readLimit - at));
}

// DOS's console input is the keyboard, a line at a time, ending in CR LF.
uint16_t ReadConsole(uint8_t* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  while (done < count) {
    const uint8_t ch = static_cast<uint8_t>(ReadKeyWord() & 0xFF);
    if (ch == 0) continue;
    if (ch == '\r') {
      buffer[done++] = '\r';
      if (done < count) buffer[done++] = '\n';
      WriteChar('\r');
      WriteChar('\n');
      break;
    }
    if (ch == 0x08) {
      if (done > 0) {
        --done;
        WriteChar(0x08);
        WriteChar(' ');
        WriteChar(0x08);
      }
      continue;
    }
    buffer[done++] = ch;
    WriteChar(ch);
  }
  return 0;
}

}  // namespace

namespace host {

int HostDescriptor(DosHandle handle) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return -1;
  SharePosition(handle);
  if (file->kind == Kind::kConsole) return handle == 0 ? STDIN_FILENO : STDOUT_FILENO;
  if (file->kind == Kind::kNullDevice && file->fd < 0) {
    file->fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  }
  return file->fd;
}

void ForgetReadAheads() {
  for (ReadAhead& ahead : read_aheads) ahead.Forget();
}

bool IsConsoleHandle(DosHandle handle) {
  const OpenFile* file = Lookup(handle);
  return file != nullptr && (file->kind == Kind::kConsoleIn || file->kind == Kind::kConsoleOut ||
                             file->kind == Kind::kConsole);
}

void ResetDosHandles() {
  for (DosHandle handle = 0; handle < kHandleCount; ++handle) DosClose(handle);
  handles = kStandardHandles;
  sharingRefusals = 0;
}

int32_t SharingRefusals() {
  return sharingRefusals;
}

const PowerOnReset at_power_on{ResetStage::kHostResources, &ResetDosHandles};

}  // namespace host

uint16_t DosOpen(const std::string& path, uint8_t mode, DosHandle& handle) {
  handle = kNoHandle;
  const uint8_t accessBits = mode & kAccessMask;
  const uint8_t sharingBits = (mode >> 4) & 0x07;
  if (accessBits > 2 || sharingBits > 4 || (mode & kReservedBit) != 0)
    return host::kDosBadAccessCode;
  const auto access = static_cast<Access>(accessBits);
  if (const host::DosDevice device = host::DeviceNamed(path); device != host::DosDevice::kNone)
    return InstallDevice(device, access, handle);
  std::string hostPath;
  bool exists = false;
  struct stat info {};
  if (const uint16_t error = host::ResolveDosPath(path, hostPath, exists, &info); error != 0)
    return error;
  // Something other than a regular file under the name is no file (a missing one is not).
  if (!exists || (info.st_mode != 0 && !S_ISREG(info.st_mode))) return host::kDosFileNotFound;
  if (FreeHandle(kFirstFileHandle) < 0) return host::kDosTooManyFiles;
  int fd = -1;
  if (const uint16_t error = OpenLookedAt(hostPath, access, 0, fd, info); error != 0) return error;
  (void)kNoInherit;  // every handle stays out of child programs: they get handles 0-4 only
  return Install(fd, access, static_cast<Sharing>(sharingBits), ReadLimitOf(fd, info), info,
                 handle);
}

// Sharing is tested before the file is emptied: a create must not truncate a file that
// another program holds open with a deny mode.
// Creating a device opens it; a FIFO, a device, a directory or a socket under the name
// cannot be made a file (error 5, as for a directory on DOS).
uint16_t DosCreate(const std::string& path, uint16_t attributes, DosHandle& handle) {
  handle = kNoHandle;
  if (const host::DosDevice device = host::DeviceNamed(path); device != host::DosDevice::kNone)
    return InstallDevice(device, Access::kReadWrite, handle);
  std::string hostPath;
  bool exists = false;
  if (const uint16_t error = host::ResolveDosPath(path, hostPath, exists); error != 0) return error;
  if (exists && IsSpecialPath(hostPath)) return host::kDosAccessDenied;
  if (FreeHandle(kFirstFileHandle) < 0) return host::kDosTooManyFiles;
  int fd = -1;
  struct stat info {};
  if (const uint16_t error = OpenHost(hostPath, Access::kReadWrite, O_CREAT, fd, info);
      error != 0) {
    return error;
  }
  if (const uint16_t error =
          Install(fd, Access::kReadWrite, Sharing::kCompatibility, -1, info, handle);
      error != 0) {
    return error;
  }
  ForgetReadAheadsOf(info.st_dev, info.st_ino);
  if (ftruncate(fd, 0) != 0) {
    DosClose(handle);
    handle = kNoHandle;
    return host::kDosAccessDenied;
  }
  if (attributes & kAttrReadOnly) fchmod(fd, 0444);
  return 0;
}

uint16_t DosCreateUnique(std::string& directory, uint16_t attributes, DosHandle& handle) {
  handle = kNoHandle;
  std::string prefix = directory;
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/' && prefix.back() != ':') {
    prefix += '\\';
  }
  static uint32_t sequence = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[9];
    const uint32_t seed = static_cast<uint32_t>(getpid()) * 2654435761u + (++sequence) * 40503u +
                          static_cast<uint32_t>(time(nullptr));
    std::snprintf(name, sizeof name, "%08X", seed);
    std::string hostPath;
    bool exists = false;
    if (const uint16_t error = host::ResolveDosPath(prefix + name, hostPath, exists); error != 0) {
      return error;
    }
    if (exists) continue;
    const int fd = open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return host::DosErrorFor(errno);
    struct stat info {};
    fstat(fd, &info);
    if (const uint16_t error =
            Install(fd, Access::kReadWrite, Sharing::kCompatibility, -1, info, handle);
        error != 0) {
      unlink(hostPath.c_str());
      return error;
    }
    if (attributes & kAttrReadOnly) fchmod(fd, 0444);
    directory = prefix + name;
    return 0;
  }
  return host::kDosAccessDenied;
}

uint16_t DosClose(DosHandle handle) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return host::kDosBadHandle;
  if (file->kind == Kind::kFile || (file->kind == Kind::kNullDevice && file->fd >= 0))
    close(file->fd);
  *file = OpenFile{};
  read_aheads[handle].Stop();
  return 0;
}

uint16_t DosRead(DosHandle handle, void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return host::kDosBadHandle;
  if (file->access == Access::kWrite) return host::kDosAccessDenied;
  auto* bytes = static_cast<uint8_t*>(buffer);
  switch (file->kind) {
    case Kind::kConsoleIn:
    case Kind::kConsole:
      return ReadConsole(bytes, count, done);
    case Kind::kConsoleOut:
    case Kind::kNullDevice:
      return 0;
    default:
      break;
  }
  // A long file shown without a wait between its reads still ends the program at once when
  // it is asked to end.
  host::EndIfTerminating();
  if (ReadAhead& ahead = read_aheads[handle]; ahead.Active()) {
    const int error = ahead.Read(file->fd, bytes, count, done);
    return error == 0 ? 0 : host::DosErrorFor(error);
  }
  host::FlushOutputBeforeHostWork();
  count = ReadableCount(*file, count);
  while (done < count) {
    const ssize_t got = read(file->fd, bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return done > 0 ? 0 : host::DosErrorFor(errno);
    if (got == 0) break;
    done = static_cast<uint16_t>(done + got);
  }
  return 0;
}

// Writing 0 bytes sets the file's size to the current position, as DOS does.
uint16_t DosWrite(DosHandle handle, const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return host::kDosBadHandle;
  if (file->access == Access::kRead) return host::kDosAccessDenied;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  switch (file->kind) {
    case Kind::kConsoleOut:
    case Kind::kConsole:
      WriteStandardOutput(std::string(reinterpret_cast<const char*>(bytes), count));
      done = count;
      return 0;
    case Kind::kConsoleIn:
    case Kind::kNullDevice:
      done = count;
      return 0;
    default:
      break;
  }
  host::FlushOutputBeforeHostWork();
  ForgetReadAheadsOf(file->device, file->inode);
  if (count == 0) {
    const off_t position = lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->fd, position) != 0) return host::kDosAccessDenied;
    return 0;
  }
  while (done < count) {
    const ssize_t put = write(file->fd, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;  // a full disk: DOS reports fewer bytes written, not an error
    done = static_cast<uint16_t>(done + put);
  }
  return 0;
}

uint16_t DosSeek(DosHandle handle, int32_t offset, uint8_t method, uint32_t& position) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return host::kDosBadHandle;
  if (method > 2) return host::kDosInvalidFunction;
  if (file->kind != Kind::kFile) {
    position = 0;
    return 0;
  }
  if (ReadAhead& ahead = read_aheads[handle]; ahead.Active())
    return SeekAhead(*file, ahead, offset, method, position);
  const int whence = method == 0 ? SEEK_SET : method == 1 ? SEEK_CUR : SEEK_END;
  const off_t result = lseek(file->fd, offset, whence);
  if (result < 0) return host::kDosInvalidFunction;  // before the start of the file
  position = static_cast<uint32_t>(result);
  return 0;
}

uint16_t DosDelete(const std::string& path) {
  if (host::DeviceNamed(path) != host::DosDevice::kNone) return host::kDosAccessDenied;
  std::string hostPath;
  bool exists = false;
  if (const uint16_t error = host::ResolveDosPath(path, hostPath, exists); error != 0) return error;
  if (!exists) return host::kDosFileNotFound;
  if (IsDirectoryPath(hostPath) || access(hostPath.c_str(), W_OK) != 0)
    return host::kDosAccessDenied;
  // A file that another program holds open with a deny mode stays.
  int probe = -1;
  struct stat info {};
  if (OpenHost(hostPath, Access::kRead, 0, probe, info) == host::kDosFileNotFound)
    return host::kDosFileNotFound;  // no file: something else under its name
  if (probe >= 0) {
    const uint16_t sharing = host::TakeSharing(probe, Access::kReadWrite, Sharing::kDenyAll);
    close(probe);
    if (sharing != 0) return host::kDosAccessDenied;
  }
  if (unlink(hostPath.c_str()) != 0) return host::DosErrorFor(errno);
  return 0;
}

// A directory has its attributes (the directory services need them); of everything else
// that is not a regular file, the name is not found.
uint16_t DosGetAttributes(const std::string& path, uint16_t& attributes) {
  attributes = 0;
  if (host::DeviceNamed(path) != host::DosDevice::kNone) {
    attributes = kAttrArchive;
    return 0;
  }
  std::string hostPath;
  bool exists = false;
  struct stat info {};
  if (const uint16_t error = host::ResolveDosPath(path, hostPath, exists, &info); error != 0)
    return error;
  if (!exists || info.st_mode == 0) return host::kDosFileNotFound;
  if (S_ISDIR(info.st_mode)) {
    attributes = kAttrDirectory;
    return 0;
  }
  if (!S_ISREG(info.st_mode)) return host::kDosFileNotFound;
  attributes = kAttrArchive;
  if (host::ReadOnlyOnHost(hostPath, info)) attributes |= kAttrReadOnly;
  return 0;
}

uint16_t DosDuplicate(DosHandle handle, DosHandle& copy) {
  copy = kNoHandle;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return host::kDosBadHandle;
  const int slot = FreeHandle(0);
  if (slot < 0) return host::kDosTooManyFiles;
  SharePosition(handle);
  OpenFile duplicate = *file;
  if (file->kind == Kind::kFile || (file->kind == Kind::kNullDevice && file->fd >= 0)) {
    duplicate.fd = fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate.fd < 0) return host::DosErrorFor(errno);
  }
  handles[slot] = duplicate;
  copy = static_cast<DosHandle>(slot);
  return 0;
}

uint16_t DosForceDuplicate(DosHandle handle, DosHandle target) {
  OpenFile* file = Lookup(handle);
  if (file == nullptr || target >= kHandleCount) return host::kDosBadHandle;
  if (handle == target) return 0;
  SharePosition(handle);
  OpenFile duplicate = *file;
  if (file->kind == Kind::kFile || (file->kind == Kind::kNullDevice && file->fd >= 0)) {
    duplicate.fd = fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate.fd < 0) return host::DosErrorFor(errno);
  }
  if (handles[target].kind != Kind::kClosed) DosClose(target);
  handles[target] = duplicate;
  return 0;
}

// A file on a network file system is remote (IOCTL 0Ah, bit 15 of DX on DOS).
uint16_t DosIsRemote(DosHandle handle, bool& remote) {
  remote = false;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return host::kDosBadHandle;
  if (file->kind != Kind::kFile) return 0;
  struct statfs info {};
  if (fstatfs(file->fd, &info) != 0) return 0;
  // The magic numbers are 32 bits; f_type is a signed word of the host's size (32 bits on a
  // 32-bit ARM board, where the CIFS and SMB2 numbers come out negative).
  constexpr uint32_t kNfs = 0x6969, kSmb = 0x517B, kCifs = 0xFF534D42, kSmb2 = 0xFE534D42;
  const uint32_t type = static_cast<uint32_t>(info.f_type);
  remote = type == kNfs || type == kSmb || type == kCifs || type == kSmb2;
  return 0;
}

}  // namespace platform
