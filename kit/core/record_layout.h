// How a fixed-size BBS record is laid out: its size, how many of it a file holds, and a
// table of the fields the door uses, each a name, a type, an offset and, for a short
// string, the size of its slot. The tables themselves are in bbs_record_layouts.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vaskor {

enum class FieldType : uint8_t { Text, Byte, Word, Integer, LongInt };

// Bytes a number of the type takes; a text's come from its slot.
constexpr std::size_t NumberWidth(FieldType type) {
  switch (type) {
    case FieldType::Byte:
      return 1;
    case FieldType::Word:
    case FieldType::Integer:
      return 2;
    case FieldType::LongInt:
      return 4;
    case FieldType::Text:
      break;
  }
  return 0;
}

// A short string's slot never needs more than its length byte and 255 characters, however
// far away the next field the door uses is.
inline constexpr std::size_t kLongestShortString = 256;

struct RecordField {
  std::string_view name;
  FieldType type;
  std::size_t offset;
  std::size_t slot = 0;     // a short string: its length byte and its characters
  std::size_t entries = 1;  // an array of short strings: this many slots, back to back

  constexpr std::size_t Span() const {
    return type == FieldType::Text ? slot * entries : NumberWidth(type);
  }
};

enum class RecordsPerFile : uint8_t { One, Many };
enum class FileNaming : uint8_t { AsGiven, NodeDigitAppended };

struct RecordLayout {
  std::string_view name;  // as the text form of the record tool names it
  std::size_t size;
  RecordsPerFile perFile;
  std::string_view fileName;  // in the BBS home directory; the node digit may follow
  FileNaming naming;
  std::span<const RecordField> fields;
};

// The field called name. Evaluated at compile time a missing name stops the build.
constexpr const RecordField& FindField(const RecordLayout& layout, std::string_view name) {
  for (const RecordField& field : layout.fields)
    if (field.name == name) return field;
  throw "no such field in the record layout";
}

// Every field lies inside the record and ends before the next begins, in offset order, so a
// setter can never write over another field.
constexpr bool FieldsFitTheRecord(const RecordLayout& layout) {
  std::size_t end = 0;
  for (const RecordField& field : layout.fields) {
    if (field.offset < end) return false;
    if (field.type == FieldType::Text && (field.slot < 2 || field.slot > kLongestShortString))
      return false;
    if (field.type != FieldType::Text && (field.slot != 0 || field.entries != 1)) return false;
    end = field.offset + field.Span();
  }
  return end <= layout.size;
}

}  // namespace vaskor
