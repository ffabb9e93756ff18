// DOS sharing modes across processes, with open-file-description locks (F_OFD_SETLK) on four
// bytes far past any real data. Every open holds a shared lock on the bytes that say what it
// does (reads, writes) and what it denies (reading, writing); an open conflicts when another
// open holds a byte it must not meet, which F_OFD_GETLK with a write lock reveals. Locks are
// taken before the test, so of two opens racing each other at least one sees the other.
// Compatibility mode counts as deny none.
#include <errno.h>
#include <fcntl.h>

#include "platform/linux/dos/dos_host.h"

namespace platform::host {
namespace {

static_assert(sizeof(off_t) == 8,
              "the locks lie far past any data: build with 64-bit file offsets "
              "(_FILE_OFFSET_BITS=64), or they wrap onto a record's first bytes");
constexpr off_t kLockBase = 0x7FFF'FFFF'0000'0000;
enum LockByte : off_t { kReading = 0, kWriting = 1, kDenyingRead = 2, kDenyingWrite = 3 };

bool Lock(int fd, LockByte byte) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Does an open other than fd's hold this byte?
bool HeldElsewhere(int fd, LockByte byte) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

}  // namespace

uint16_t TakeSharing(int fd, Access access, Sharing sharing) {
  const bool reads = access != Access::kWrite;
  const bool writes = access != Access::kRead;
  const bool deniesRead = sharing == Sharing::kDenyAll || sharing == Sharing::kDenyRead;
  const bool deniesWrite = sharing == Sharing::kDenyAll || sharing == Sharing::kDenyWrite;
  if ((reads && !Lock(fd, kReading)) || (writes && !Lock(fd, kWriting)) ||
      (deniesRead && !Lock(fd, kDenyingRead)) || (deniesWrite && !Lock(fd, kDenyingWrite))) {
    // Only a host without OFD locks, a file system without locks, or a write-only descriptor
    // (a file the user may write but not read) fails here: such opens go without sharing, as
    // on DOS without SHARE.
    if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP || errno == EBADF) return 0;
    return kDosSharingViolation;
  }
  if ((reads && HeldElsewhere(fd, kDenyingRead)) || (writes && HeldElsewhere(fd, kDenyingWrite)) ||
      (deniesRead && HeldElsewhere(fd, kReading)) || (deniesWrite && HeldElsewhere(fd, kWriting))) {
    return kDosSharingViolation;
  }
  return 0;
}

}  // namespace platform::host
