/*
 * Cuts a file's bytes into records by size alone and joins records into such bytes. FromBytes
 * keeps the bytes only when the size check finds no fault.
 */
#include "kit/core/record_file.h"

#include <cassert>

namespace vaskor {

RecordFileCheck CheckRecordFile(const RecordLayout& layout, std::size_t size) {
  RecordFileCheck check;
  // An empty file ends here too, with the fault at offset 0.
  if (size < layout.size) {
    check.fault = RecordFileFault::ShorterThanARecord;
    check.offset = size;
    return check;
  }
  // The division rounds down: with 100-byte records, 250 bytes give 2 records and a fault at
  // offset 200. A one-record layout counts 1, so there the fault is at 100.
  check.records = layout.perFile == RecordsPerFile::Many ? size / layout.size : 1;
  if (size != check.records * layout.size) {
    check.fault = RecordFileFault::PartialRecord;
    check.offset = check.records * layout.size;
  }
  return check;
}

RecordFile RecordFile::FromBytes(const RecordLayout& layout, std::span<const uint8_t> bytes) {
  RecordFile file(layout);
  if (CheckRecordFile(layout, bytes.size()).fault == RecordFileFault::None)
    file.bytes_.assign(bytes.begin(), bytes.end());
  return file;
}

bool RecordFile::Add(std::span<const uint8_t> record) {
  assert(record.size() == layout_->size);
  if (layout_->perFile == RecordsPerFile::One && Count() > 0) return false;
  bytes_.insert(bytes_.end(), record.begin(), record.end());
  return true;
}

// The span points into bytes_, so a later Add may move the storage and leave it dangling.
std::span<const uint8_t> RecordFile::Record(std::size_t index) const {
  assert(index < Count());
  return std::span<const uint8_t>(bytes_).subspan(index * layout_->size, layout_->size);
}

}  // namespace vaskor
