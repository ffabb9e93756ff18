// A whole BBS file as records of one layout, back to back: records made in memory become the
// file's bytes, and a file's bytes are cut back into its records. Whatever writes the bytes
// out writes them whole (the kit over the BBS's own file in one write, a tool by replacing
// the file), so a file is never left with part of a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kit/core/record_layout.h"

namespace vaskor {

enum class RecordFileFault : uint8_t { None, ShorterThanARecord, PartialRecord };

struct RecordFileCheck {
  RecordFileFault fault = RecordFileFault::None;
  std::size_t records = 0;  // the whole records the file holds
  std::size_t offset = 0;   // where the fault starts: the file's end, or the partial record
};

// Whether a file of size bytes is whole records of the layout, and only one where the layout
// keeps one record to a file.
RecordFileCheck CheckRecordFile(const RecordLayout& layout, std::size_t size);

class RecordFile {
 public:
  explicit RecordFile(const RecordLayout& layout) : layout_(&layout) {}
  // The records of a file's bytes; bytes that CheckRecordFile finds fault with give none.
  static RecordFile FromBytes(const RecordLayout& layout, std::span<const uint8_t> bytes);

  const RecordLayout& Layout() const { return *layout_; }
  // Appends one record of the layout's size. False, and nothing added, when the layout keeps
  // one record to a file and the file has it.
  bool Add(std::span<const uint8_t> record);
  std::size_t Count() const { return bytes_.size() / layout_->size; }
  std::span<const uint8_t> Record(std::size_t index) const;
  // The file as it is to be written.
  std::span<const uint8_t> Bytes() const { return bytes_; }

 private:
  const RecordLayout* layout_;
  std::vector<uint8_t> bytes_;
};

}  // namespace vaskor
