// The read-ahead of a file opened for reading only: the open keeps its DOS position itself
// and reads the file from the host at that position in pieces of up to kBytes (pread), so
// that a screen file read 128 bytes at a time costs one host read for every 16 KB and no seek
// at all. Internal to the Linux platform's DOS.
//
// The file is shared with the BBS and the other nodes, which may write to it meanwhile (the
// door's opens for showing deny nobody). What they append is never read (a read-only open
// ends where the file ended when it was opened); what they write over, or cut off, is seen as
// it was at most one timer tick ago, which a program on DOS could not tell from having read
// those bytes a moment sooner. A program that goes back (a seek before the position) reads the
// file as it is now, and what the door itself writes to the file through another handle, or a
// child program it ran, is seen at once: the handles drop what they read ahead of it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>

namespace platform::host {

class ReadAhead {
 public:
  static constexpr uint16_t kBytes = 16 * 1024;

  // This open reads from position 0 of a file it reads no further than limit.
  void Start(off_t limit);
  // The open no longer keeps its own position: it is closed, or its descriptor is shared
  // (a duplicate, a child program) and the descriptor's own offset is the position from now.
  void Stop();
  bool Active() const { return active_; }
  off_t Position() const { return position_; }

  // Reads up to count bytes at the position into out; done says how many. Returns 0 or the
  // host's errno (when nothing was read).
  int Read(int fd, uint8_t* out, uint16_t count, uint16_t& done);
  // The position moves to target (0 or more); going back drops what was read ahead.
  void MoveTo(off_t target);
  // What was read ahead is read again from the host when it is next needed.
  void Forget() { held_ = 0; }

 private:
  bool Holds(off_t at) const;
  // Copies what is held from the position on, up to count bytes; how many it copied.
  size_t TakeHeld(uint8_t* out, size_t count);
  ssize_t ReadFromHost(int fd, uint8_t* out, size_t count);
  // Reads the piece at the position; the bytes read, 0 at the end, -1 on an error.
  ssize_t Fill(int fd);

  std::unique_ptr<uint8_t[]> buffer_;  // made at the first read, kept for the next opens
  bool active_ = false;
  off_t limit_ = 0;
  off_t position_ = 0;
  off_t start_ = 0;  // the file position of buffer_[0]
  uint16_t held_ = 0;
  int64_t fresh_until_ = 0;  // host steady time after which the bytes held are too old
};

}  // namespace platform::host
