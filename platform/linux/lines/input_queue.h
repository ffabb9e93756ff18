// The bytes a host line has read from its far end and the UART has not taken yet, in one flat
// buffer read from the front: what is taken is only counted, and the buffer starts again at
// its beginning once it is empty or half of it is taken (the rest moved down), so that it
// keeps its room from read to read and a caller's key or a flood of them allocates nothing
// once the line has run a while. Internal to the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::host {

class InputQueue {
 public:
  bool empty() const { return head_ == bytes_.size(); }
  size_t size() const { return bytes_.size() - head_; }
  const uint8_t* begin() const { return bytes_.data() + head_; }
  const uint8_t* end() const { return bytes_.data() + bytes_.size(); }

  void append(const char* bytes, size_t count) {
    Compact();
    bytes_.insert(bytes_.end(), bytes, bytes + count);
  }
  // The first byte, taken; false when there is none.
  bool Take(uint8_t& byte) {
    if (empty()) return false;
    byte = bytes_[head_++];
    return true;
  }
  void clear() {
    bytes_.clear();
    head_ = 0;
  }

 private:
  void Compact() {
    if (head_ == 0 || head_ < bytes_.size() - head_) return;
    std::memmove(bytes_.data(), bytes_.data() + head_, bytes_.size() - head_);
    bytes_.resize(bytes_.size() - head_);
    head_ = 0;
  }

  std::vector<uint8_t> bytes_;
  size_t head_ = 0;  // the bytes before it are taken
};

}  // namespace platform::host
