#include "kit/core/bbs_files.h"

#include <algorithm>
#include <vector>

#include "kit/console/text_helpers.h"
#include "kit/core/call_clock.h"
#include "kit/core/key_input.h"
#include "kit/core/settings.h"
#include "kit/core/shared_text_file.h"
#include "kit/core/sysop_note.h"
#include "kit/shell/command_resolution.h"
#include "platform/clock.h"
#include "platform/sysop_notes.h"

namespace vaskor {

namespace {

constexpr uint8_t kSeekFromStart = 0, kSeekFromEnd = 2;
constexpr uint8_t kReadDenyNone = 0x40;  // read access, sharing: deny none

std::string LastConferenceName;

// A BBS file's name in the home directory; a node's own files end in the node digit.
std::string BbsFileName(const RecordLayout& layout) {
  std::string name = BbsHomeDir + std::string(layout.fileName);
  if (layout.naming == FileNaming::NodeDigitAppended)
    name.push_back(static_cast<char>('0' + NodeNumber % 10));
  return name;
}

// The file's size in bytes, the position left at its end.
uint32_t FileSize(platform::DosHandle handle) {
  uint32_t size = 0;
  platform::DosSeek(handle, 0, kSeekFromEnd, size);
  return size;
}

// Reads record `index` of `size` bytes. A record that the file holds only in part is not
// read: the caller's copy is left as it was.
bool ReadRecordAt(platform::DosHandle handle, uint32_t index, uint8_t* into, uint16_t size) {
  uint32_t position = 0;
  if (platform::DosSeek(handle, static_cast<int32_t>(index * size), kSeekFromStart, position) != 0)
    return false;
  std::vector<uint8_t> record(size);
  uint16_t done = 0;
  if (platform::DosRead(handle, record.data(), size, done) != 0 || done != size) return false;
  std::copy(record.begin(), record.end(), into);
  return true;
}

// The sysop learns why a record the call needs was not read: the call runs as a local one.
void NoteUnreadRecord(const std::string& name, const std::string& why) {
  platform::NoteForSysop(FileNameOf(name) + " " + why + ": " + WhereIs(name) +
                         "; the call runs as a local call");
}

// Loads the only record of a BBS file, others allowed to read but not to write.
template <typename Record>
bool LoadRecord(const std::string& name, Record& record) {
  if (!FileExists(name)) {
    NoteUnreadRecord(name, "not found");
    return false;
  }
  SetShareMode(true, false);
  platform::DosHandle handle = platform::kNoHandle;
  const uint16_t error = OpenRecordFile(name, handle);
  if (error != 0) {
    NoteUnreadRecord(name, "could not be opened (DOS error " + std::to_string(error) + ")");
    return false;
  }
  bool loaded = ReadRecordAt(handle, 0, record.bytes.data(), Record::kSize);
  const uint32_t size = FileSize(handle);
  platform::DosClose(handle);
  if (!loaded)
    NoteUnreadRecord(name, "holds " + std::to_string(size) + " bytes, less than its record of " +
                               std::to_string(Record::kSize));
  return loaded;
}

// Writes a record back over the start of its file, the file held exclusively. The file is
// opened, never created, and the whole record goes out in one write, so the BBS's file is
// never truncated or left with half a record from us.
template <typename Record>
void SaveRecord(const std::string& name, const Record& record) {
  SetShareMode(false, false);
  platform::DosHandle handle = platform::kNoHandle;
  if (OpenRecordFile(name, handle) != 0) return;
  uint32_t position = 0;
  if (platform::DosSeek(handle, 0, kSeekFromStart, position) == 0) {
    uint16_t done = 0;
    platform::DosWrite(handle, record.bytes.data(), Record::kSize, done);
  }
  platform::DosClose(handle);
}

}  // namespace

uint16_t OpenRecordFile(const std::string& name, platform::DosHandle& handle) {
  uint16_t error = 0;
  for (int attempt = 0; attempt < kRecordOpenAttempts; ++attempt) {
    error = platform::DosOpen(name, FileShareMode, handle);
    if (error == 0) return 0;
  }
  handle = platform::kNoHandle;
  return error;
}

RecordPeek PeekRecord(const std::string& name, uint8_t* into, uint16_t size) {
  RecordPeek peek;
  platform::DosHandle handle = platform::kNoHandle;
  peek.error = platform::DosOpen(name, kReadDenyNone, handle);
  if (peek.error != 0) return peek;
  peek.whole = ReadRecordAt(handle, 0, into, size);
  peek.size = FileSize(handle);
  platform::DosClose(handle);
  return peek;
}

void SetBbsHomeDir() {
  std::string dir = GetEnvValue("PCEXPRESS");
  if (!dir.empty() && dir.back() != '\\') dir.push_back('\\');
  if (dir.size() > kBbsHomeDirMax) dir.resize(kBbsHomeDirMax);
  BbsHomeDir = dir;
}

std::string DoorInfoFileName() {
  return BbsFileName(kDoorInfoLayout);
}
std::string BbsConfigFileName() {
  return BbsFileName(kBbsConfigLayout);
}

void LoadDoorInfo() {
  StopCallClock();
  if (!LoadRecord(DoorInfoFileName(), DoorInfo)) return;
  AnsiEnabled = DoorInfo.AnsiGraphics() != 0;
  LocalMode = DoorInfo.LocalLogin() != 0;
  CallMinutes = DoorInfo.TimeLeft();
  TimeLimitEnforced = true;
  platform::DosTime now = platform::GetDosTime();
  CallStartHour = now.hour;
  CallStartMinute = now.minute;
  StartCallClock(now);
  DoorInfoLoaded = true;
}

void LoadBbsConfig() {
  if (!LoadRecord(BbsConfigFileName(), BbsConfig)) return;
  BbsConfigLoaded = true;
}

void SaveDoorInfo() {
  SaveRecord(DoorInfoFileName(), DoorInfo);
}
void SaveBbsConfig() {
  SaveRecord(BbsConfigFileName(), BbsConfig);
}

void ResetConferenceLookup() {
  LastConferenceName.clear();
}

std::string LookupConference(uint16_t n) {
  if (n > 200) return LastConferenceName;
  SetShareMode(true, false);
  platform::DosHandle handle = platform::kNoHandle;
  if (OpenRecordFile(BbsFileName(kConferenceLayout), handle) != 0) return LastConferenceName;
  ConferenceRecord record;
  uint32_t index = n > 1 ? n - 1u : 0u;
  // A conference past the end of the list has no name.
  bool read = ReadRecordAt(handle, index, record.bytes.data(), ConferenceRecord::kSize);
  platform::DosClose(handle);
  LastConferenceName = read ? record.ConferenceName() : std::string();
  return LastConferenceName;
}

std::optional<BbsStatsRecord> ReadBbsStats() {
  SetShareMode(true, false);
  platform::DosHandle handle = platform::kNoHandle;
  if (OpenRecordFile(BbsFileName(kBbsStatsLayout), handle) != 0) return std::nullopt;
  BbsStatsRecord record;
  bool read = ReadRecordAt(handle, 0, record.bytes.data(), BbsStatsRecord::kSize);
  platform::DosClose(handle);
  if (!read) return std::nullopt;
  return record;
}

}  // namespace vaskor
