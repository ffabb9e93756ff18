// The bytes a host line has queued for its far end, in one flat buffer of fixed size: a byte
// goes in with a store and a count, the host takes them from the front in one write, and what
// it did not take moves to the front (only when the host's buffer is full, which is rare next
// to the bytes themselves). Internal to the platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace platform::host {

template <size_t kCapacity>
class OutputQueue {
 public:
  static constexpr size_t capacity() { return kCapacity; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return bytes_.data(); }

  // The line's own accounting keeps what it queues within the capacity; a byte past it (a
  // fault in that accounting) is dropped rather than written past the buffer.
  void push_back(char byte) {
    if (size_ < kCapacity) bytes_[size_++] = byte;
  }
  void append(std::string_view bytes) {
    for (char byte : bytes) push_back(byte);
  }
  // For a caller that has checked the room itself: the one store of the common byte.
  void PushWithinCapacity(char byte) { bytes_[size_++] = byte; }

  // The host took the first count bytes.
  void Consume(size_t count) {
    if (count >= size_) {
      size_ = 0;
      return;
    }
    std::memmove(bytes_.data(), bytes_.data() + count, size_ - count);
    size_ -= count;
  }
  void clear() { size_ = 0; }

 private:
  std::array<char, kCapacity> bytes_;
  size_t size_ = 0;
};

}  // namespace platform::host
