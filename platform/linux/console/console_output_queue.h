// Bytes on their way to the console's client, in a buffer of fixed size: a client that does
// not read holds no more of the door's memory than that. Frames are put whole or not at all,
// and what the socket took goes from the front; the bytes still to go are moved to the
// buffer's start only when a frame would not fit behind them. Internal to the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/linux/console/console_protocol.h"

namespace platform::host::console {

template <std::size_t kCapacity>
class OutputQueue {
 public:
  std::size_t Size() const { return end_ - start_; }
  std::size_t Room() const { return kCapacity - Size(); }
  // The bytes still to go, Size() of them.
  const uint8_t* Front() const { return bytes_ + start_; }
  // size bytes of the front have gone (size <= Size()).
  void Pop(std::size_t size) { start_ += size; }
  // Room for size bytes at the end (size <= Room()), to be taken with Commit.
  uint8_t* Reserve(std::size_t size) {
    if (kCapacity - end_ < size) {
      std::memmove(bytes_, bytes_ + start_, Size());
      end_ -= start_;
      start_ = 0;
    }
    return bytes_ + end_;
  }
  void Commit(std::size_t size) { end_ += size; }
  // A whole frame, or nothing when it does not fit: false.
  bool Put(FrameType type, const void* payload, std::size_t size) {
    if (Room() < kHeaderBytes + size) return false;
    Commit(PutFrame(Reserve(kHeaderBytes + size), type, payload, size));
    return true;
  }
  void Clear() { start_ = end_ = 0; }

 private:
  uint8_t bytes_[kCapacity];
  std::size_t start_ = 0, end_ = 0;
};

}  // namespace platform::host::console
