// A fixed-size BBS record kept as the bytes of its file: typed fields are read and written
// at their offsets (little-endian), every other byte stays as the BBS wrote it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "kit/core/record_layout.h"

namespace vaskor {

// A number of the type at `at`, little-endian, its sign kept for an integer and a longint.
inline int64_t LoadNumber(std::span<const uint8_t> bytes, std::size_t at, FieldType type) {
  const std::size_t width = NumberWidth(type);
  uint32_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= uint32_t{bytes[at + i]} << (8 * i);
  if (type == FieldType::Integer) return static_cast<int16_t>(v);
  if (type == FieldType::LongInt) return static_cast<int32_t>(v);
  return v;
}
// Stores the low bytes of v that the type holds, little-endian.
inline void StoreNumber(std::span<uint8_t> bytes, std::size_t at, FieldType type, int64_t v) {
  const std::size_t width = NumberWidth(type);
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// What a field of the type reads as.
template <FieldType T>
struct FieldValueOf {
  using Type = std::string;
};
template <>
struct FieldValueOf<FieldType::Byte> {
  using Type = uint8_t;
};
template <>
struct FieldValueOf<FieldType::Word> {
  using Type = uint16_t;
};
template <>
struct FieldValueOf<FieldType::Integer> {
  using Type = int16_t;
};
template <>
struct FieldValueOf<FieldType::LongInt> {
  using Type = int32_t;
};
template <FieldType T>
using FieldValue = typename FieldValueOf<T>::Type;

template <std::size_t Size>
class RecordBytes {
 public:
  static constexpr std::size_t kSize = Size;

  std::array<uint8_t, Size> bytes{};

  uint8_t Byte(std::size_t at) const { return Number<uint8_t>(at, FieldType::Byte); }
  void SetByte(std::size_t at, uint8_t v) { StoreNumber(bytes, at, FieldType::Byte, v); }
  uint16_t Word(std::size_t at) const { return Number<uint16_t>(at, FieldType::Word); }
  void SetWord(std::size_t at, uint16_t v) { StoreNumber(bytes, at, FieldType::Word, v); }
  int16_t Integer(std::size_t at) const { return Number<int16_t>(at, FieldType::Integer); }
  void SetInteger(std::size_t at, int16_t v) { StoreNumber(bytes, at, FieldType::Integer, v); }
  int32_t LongInt(std::size_t at) const { return Number<int32_t>(at, FieldType::LongInt); }
  void SetLongInt(std::size_t at, int32_t v) { StoreNumber(bytes, at, FieldType::LongInt, v); }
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

  // A field of the layout's table, by its type.
  template <FieldType T>
  FieldValue<T> Get(const RecordField& field) const {
    if constexpr (T == FieldType::Text)
      return Text(field.offset);
    else
      return Number<FieldValue<T>>(field.offset, T);
  }
  template <FieldType T>
  void Set(const RecordField& field, const FieldValue<T>& v) {
    if constexpr (T == FieldType::Text)
      SetText(field.offset, field.slot, v);
    else
      StoreNumber(bytes, field.offset, T, v);
  }

 private:
  template <typename Value>
  Value Number(std::size_t at, FieldType type) const {
    return static_cast<Value>(LoadNumber(bytes, at, type));
  }
};

}  // namespace vaskor
