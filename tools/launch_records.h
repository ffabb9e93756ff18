// The kit's records for a call that came with a drop file: the door-information record and
// the board's configuration for the kit's node, and the conference list a board without its
// own gets. Made with the kit's record types, field by field, so the door reads them as it
// reads the PC-Express BBS's own. No statistics file is made up: without the board's own,
// the door shows no call counts rather than counts of 0 that a caller would believe.
#pragma once

#include <string>

#include "kit/core/bbs_records.h"
#include "kit/core/door.h"
#include "kit/core/record_file.h"
#include "tools/drop_file.h"

namespace vaskor::tools {

// The COM port the launcher wires the caller's line to, whatever the server's port was.
inline constexpr uint8_t kLaunchComPort = 1;
// RatioType: the launcher knows no ratio, so none is enforced.
inline constexpr uint16_t kRatioDisabled = 3;

// What the sysop chooses for what a drop file does not say.
struct RecordChoices {
  bool aliasAsName = false;  // UserName is the alias (the real name when there is none)
  std::string boardName;     // "" : the drop file's (DOOR32.SYS's BBSID), else "BBS"
  std::string sysopName;     // "" : the drop file's, else "Sysop"
};

inline std::string UserNameOf(const DropFile& call, bool aliasAsName) {
  const std::string& first = aliasAsName ? call.alias : call.realName;
  return first.empty() ? (aliasAsName ? call.realName : call.alias) : first;
}

inline void SetCaller(DoorInfoRecord& r, const DropFile& call, const RecordChoices& choices) {
  r.SetUserName(UserNameOf(call, choices.aliasAsName));
  r.SetUserLocation(call.location);
  r.SetPhoneNumber(call.phone);
  r.SetLastCallTime(call.lastCallTime);
  r.SetLastCallDate(call.lastCallDate);
  r.SetBirthDate(call.birthDate);
  r.SetSysopComment(call.comment);
  r.SetSecurityLevel(call.securityLevel);
  r.SetTimesCalled(call.timesCalled);
  r.SetPageLength(call.pageLength);
  r.SetAnsiGraphics(call.ansi ? 1 : 0);
}

inline void SetAccount(DoorInfoRecord& r, const DropFile& call) {
  r.SetMessagesPosted(call.messagesPosted);
  r.SetUploads(call.uploads);
  r.SetDownloads(call.downloads);
  r.SetUploadBytes(call.uploadBytes);
  r.SetDownloadBytes(call.downloadBytes);
  r.SetDownloadBytesPerDay(call.downloadBytesPerDay);
  r.SetRatioType(kRatioDisabled);
  // The only daily figure a drop file gives is what is left of today's time.
  r.SetDailyTimeLimit(static_cast<uint16_t>(call.minutesLeft));
  r.SetTimeLeft(call.minutesLeft);
  r.SetLastConference(call.conference);
  r.SetCurrentConference(call.conference);
}

inline void SetLine(DoorInfoRecord& r, const DropFile& call) {
  r.SetNodeNumber(call.node);
  r.SetComPort(kLaunchComPort);
  r.SetBaudRate(call.baudRate);
  r.SetLockedRate(call.lockedRate);
  r.SetLocalLogin(call.line == CallLine::Local ? 1 : 0);
  r.SetCommDriver(0);  // the kit's UART driver
}

inline DoorInfoRecord MakeDoorInfo(const DropFile& call, const RecordChoices& choices) {
  DoorInfoRecord r;
  SetCaller(r, call, choices);
  SetAccount(r, call);
  SetLine(r, call);
  return r;
}

inline std::string BoardNameOf(const DropFile& call, const RecordChoices& choices) {
  if (!choices.boardName.empty()) return choices.boardName;
  return call.boardName.empty() ? "BBS" : call.boardName;
}

inline std::string SysopNameOf(const DropFile& call, const RecordChoices& choices) {
  if (!choices.sysopName.empty()) return choices.sysopName;
  return call.sysopName.empty() ? "Sysop" : call.sysopName;
}

// The board: its names, and the colours the kit gives a board without a configuration.
inline BbsConfigRecord MakeBbsConfig(const DropFile& call, const RecordChoices& choices) {
  BbsConfigRecord r;
  r.SetBoardName(BoardNameOf(call, choices));
  r.SetSysopName(SysopNameOf(call, choices));
  SetDefaultColours(r);
  return r;
}

// One conference, for conferences 0 and 1 alike.
inline constexpr const char* kDefaultConferenceName = "Main Board";

inline RecordFile DefaultConferences() {
  ConferenceRecord conference;
  conference.SetConferenceName(kDefaultConferenceName);
  RecordFile file(kConferenceLayout);
  file.Add(conference.bytes);
  return file;
}

template <typename Record>
RecordFile FileOf(const Record& record) {
  RecordFile file(Record::kLayout);
  file.Add(record.bytes);
  return file;
}

}  // namespace vaskor::tools
