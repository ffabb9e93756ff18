// A fixed-size BBS record kept as the bytes of its file: typed fields are read and written
// at their offsets (little-endian), every other byte stays as the BBS wrote it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vaskor {

template <std::size_t Size>
class RecordBytes {
 public:
  static constexpr std::size_t kSize = Size;

  std::array<uint8_t, Size> bytes{};

  uint8_t Byte(std::size_t at) const { return bytes[at]; }
  void SetByte(std::size_t at, uint8_t v) { bytes[at] = v; }
  uint16_t Word(std::size_t at) const { return bytes[at] | (bytes[at + 1] << 8); }
  void SetWord(std::size_t at, uint16_t v) {
    bytes[at] = v & 0xFF;
    bytes[at + 1] = v >> 8;
  }
  int16_t Integer(std::size_t at) const { return static_cast<int16_t>(Word(at)); }
  void SetInteger(std::size_t at, int16_t v) { SetWord(at, static_cast<uint16_t>(v)); }
  int32_t LongInt(std::size_t at) const {
    uint32_t v = Word(at) | (uint32_t{Word(at + 2)} << 16);
    return static_cast<int32_t>(v);
  }
  void SetLongInt(std::size_t at, int32_t v) {
    SetWord(at, static_cast<uint32_t>(v) & 0xFFFF);
    SetWord(at + 2, static_cast<uint32_t>(v) >> 16);
  }
  // A short string: its length byte, then the characters. The length is believed up to the
  // end of the record (a slot's length byte may be larger than the slot: the BBS decides).
  std::string Text(std::size_t at) const {
    std::size_t length = bytes[at];
    if (at + 1 + length > Size) length = Size - at - 1;
    return std::string(reinterpret_cast<const char*>(&bytes[at + 1]), length);
  }
  // Stores a short string cut to fit a slot of slotSize bytes (length byte included).
  void SetText(std::size_t at, std::size_t slotSize, const std::string& text) {
    std::size_t length = text.size();
    if (length > slotSize - 1) length = slotSize - 1;
    if (length > 255) length = 255;
    bytes[at] = static_cast<uint8_t>(length);
    std::memcpy(&bytes[at + 1], text.data(), length);
  }
};

}  // namespace vaskor
