// The BBS's files for this node: the door-information and configuration records (read at
// start-up, written back at the end), the conference list and the call statistics (read on
// demand). All live in the BBS home directory and are shared with the BBS and other nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kit/core/bbs_records.h"
#include "platform/dos_files.h"

namespace vaskor {

inline constexpr int kRecordOpenAttempts = 21;
inline constexpr std::size_t kBbsHomeDirMax = 79;

// BbsHomeDir := "PCEXPRESS", ending in one backslash, at most 79 characters.
void SetBbsHomeDir();

// The file names for the kit's NodeNumber.
std::string DoorInfoFileName();
std::string BbsConfigFileName();

void LoadDoorInfo();
void LoadBbsConfig();
void SaveDoorInfo();
void SaveBbsConfig();

// The name of conference n (0 and 1 both the first record); n > 200 or an unreadable list
// answer the previous lookup's name.
std::string LookupConference(uint16_t n);
// No previous lookup (for tests that start clean).
void ResetConferenceLookup();
// The first record of "BBS.DAT", or nothing when it cannot be read.
std::optional<BbsStatsRecord> ReadBbsStats();

// The first record of a BBS file read for a look only: opened for reading, denying nobody,
// so a BBS or node that holds the file is not disturbed. error is the DOS error of the open
// (0: opened); whole says the file held the whole record, size its length in bytes.
struct RecordPeek {
  uint16_t error = 0;
  bool whole = false;
  uint32_t size = 0;
};
RecordPeek PeekRecord(const std::string& name, uint8_t* into, uint16_t size);

// Opens a fixed-record file with FileShareMode, retrying at once (the BBS may hold the file
// for a moment). Answers 0 or the last DOS error.
uint16_t OpenRecordFile(const std::string& name, platform::DosHandle& handle);

}  // namespace vaskor
