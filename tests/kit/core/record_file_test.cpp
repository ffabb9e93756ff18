// Whole BBS files as records of one layout: the records in memory become the file's bytes in
// order, a one-record file takes no second record, and a file's size is judged before it is
// cut into records.
#include "kit/core/record_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/core/bbs_records.h"

namespace {

using namespace vaskor;

// Each name is stored behind a length byte, so the first record opens with 4 for "Main". The
// second starts one record size further on, with 5 and then the 'G' of "Games".
TEST(RecordFile, RecordsBecomeTheFileInOrder) {
  RecordFile list(kConferenceLayout);
  for (const char* name : {"Main", "Games"}) {
    ConferenceRecord record;
    record.SetConferenceName(name);
    ASSERT_TRUE(list.Add(record.bytes));
  }
  ASSERT_EQ(list.Bytes().size(), 2 * ConferenceRecord::kSize);
  EXPECT_EQ(list.Bytes()[0], 4);
  EXPECT_EQ(list.Bytes()[ConferenceRecord::kSize], 5);
  EXPECT_EQ(list.Bytes()[ConferenceRecord::kSize + 1], 'G');

  RecordFile again = RecordFile::FromBytes(kConferenceLayout, list.Bytes());
  ASSERT_EQ(again.Count(), 2u);
  ConferenceRecord second;
  std::copy(again.Record(1).begin(), again.Record(1).end(), second.bytes.begin());
  EXPECT_EQ(second.ConferenceName(), "Games");
}

TEST(RecordFile, AOneRecordFileTakesNoSecond) {
  DoorInfoRecord door;
  door.SetUserName("Alma");
  RecordFile file(kDoorInfoLayout);
  ASSERT_TRUE(file.Add(door.bytes));
  door.SetUserName("Bert");
  // The refused record must leave the file as it was: byte 1, the first letter after the length
  // byte, is still the 'A' of "Alma".
  EXPECT_FALSE(file.Add(door.bytes));
  ASSERT_EQ(file.Bytes().size(), DoorInfoRecord::kSize);
  EXPECT_EQ(file.Bytes()[1], 'A');
}

TEST(RecordFile, SizesThatAreNotWholeRecords) {
  using enum RecordFileFault;
  // The offset tells where whole records stop: 2 * 718 + 5 bytes hold two records, and the odd
  // five start at 1436. A file shorter than one record reports its own size there, a faultless one
  // 0.
  const struct {
    const RecordLayout& layout;
    std::size_t size;
    RecordFileFault fault;
    std::size_t records, offset;
  } cases[] = {
      {kDoorInfoLayout, 0, ShorterThanARecord, 0, 0},
      {kDoorInfoLayout, 1703, ShorterThanARecord, 0, 1703},
      {kDoorInfoLayout, 1704, None, 1, 0},
      {kDoorInfoLayout, 1714, PartialRecord, 1, 1704},
      {kDoorInfoLayout, 2 * 1704, PartialRecord, 1, 1704},  // one record to the file
      {kBbsConfigLayout, 15211, None, 1, 0},
      {kConferenceLayout, 717, ShorterThanARecord, 0, 717},
      {kConferenceLayout, 3 * 718, None, 3, 0},
      {kConferenceLayout, 2 * 718 + 5, PartialRecord, 2, 1436},
  };
  for (const auto& c : cases) {
    RecordFileCheck check = CheckRecordFile(c.layout, c.size);
    EXPECT_EQ(check.fault, c.fault) << c.layout.name << " " << c.size;
    EXPECT_EQ(check.records, c.records) << c.layout.name << " " << c.size;
    EXPECT_EQ(check.offset, c.offset) << c.layout.name << " " << c.size;
    std::vector<uint8_t> bytes(c.size);
    // A fault discards the whole file: 1441 bytes check as two records and a remainder, yet
    // FromBytes yields no record at all.
    EXPECT_EQ(RecordFile::FromBytes(c.layout, bytes).Count(), c.fault == None ? c.records : 0u);
  }
}

}  // namespace
