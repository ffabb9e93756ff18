/*
 * Serves reads at a position the object keeps itself, using pread so that the descriptor's own
 * offset never moves. Read loops up to the limit: bytes held and still fresh are copied out, and
 * anything else comes from the host, straight to the caller for a large request or through a
 * refill of the buffer for a small one. Start must come before Read, since it sets the limit and
 * the position.
 */
#include "platform/linux/dos/read_ahead.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/local_clock.h"

namespace platform::host {
namespace {

// pread, again when a signal interrupts it.
ssize_t ReadAt(int fd, uint8_t* out, size_t count, off_t at) {
  FlushOutputBeforeHostWork();
  for (;;) {
    const ssize_t got = pread(fd, out, count, at);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

void ReadAhead::Start(off_t limit) {
  active_ = true;
  limit_ = limit;
  position_ = 0;
  held_ = 0;
}

void ReadAhead::Stop() {
  active_ = false;
  held_ = 0;
}

bool ReadAhead::Holds(off_t at) const {
  // With held_ at 0 the range is empty, so clearing the count is enough to drop the buffer.
  return at >= start_ && at < start_ + held_ && HostSteadyMicros() < fresh_until_;
}

ssize_t ReadAhead::Fill(int fd) {
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<uint8_t[]>(kBytes);
  const auto wanted = static_cast<size_t>(std::min<off_t>(kBytes, limit_ - position_));
  const ssize_t got = ReadAt(fd, buffer_.get(), wanted, position_);
  start_ = position_;
  held_ = static_cast<uint16_t>(std::max<ssize_t>(got, 0));
  fresh_until_ = HostSteadyMicros() + HostMicrosPerTick();
  return got;
}

size_t ReadAhead::TakeHeld(uint8_t* out, size_t count) {
  const auto offset = static_cast<size_t>(position_ - start_);
  // The position must lie within the held bytes, or the subtraction would wrap; callers check
  // Holds or have just filled the buffer.
  const size_t take = std::min<size_t>(count, held_ - offset);
  std::memcpy(out, buffer_.get() + offset, take);
  position_ += static_cast<off_t>(take);
  return take;
}

// A read as large as the read-ahead goes straight to the caller's buffer; a smaller one
// fills the read-ahead first.
ssize_t ReadAhead::ReadFromHost(int fd, uint8_t* out, size_t count) {
  if (count >= kBytes) {
    const ssize_t got = ReadAt(fd, out, count, position_);
    if (got > 0) position_ += got;
    return got;
  }
  const ssize_t got = Fill(fd);
  return got <= 0 ? got : static_cast<ssize_t>(TakeHeld(out, count));
}

int ReadAhead::Read(int fd, uint8_t* out, uint16_t count, uint16_t& done) {
  done = 0;
  // A position past the limit gives 0 bytes. With limit 100, position 90 and count 128, wanted is
  // 10.
  const auto wanted = static_cast<uint16_t>(std::clamp<off_t>(limit_ - position_, 0, count));
  while (done < wanted) {
    const size_t left = wanted - done;
    const ssize_t got = Holds(position_) ? static_cast<ssize_t>(TakeHeld(out + done, left))
                                         : ReadFromHost(fd, out + done, left);
    // An error after some bytes is reported as a short success, so the bytes already copied are
    // not lost.
    if (got < 0) return done > 0 ? 0 : errno;
    if (got == 0) break;
    done = static_cast<uint16_t>(done + got);
  }
  return 0;
}

void ReadAhead::MoveTo(off_t target) {
  if (target < position_) held_ = 0;
  position_ = target;
}

}  // namespace platform::host
