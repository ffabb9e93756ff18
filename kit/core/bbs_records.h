// The BBS's records as the door keeps them in memory: the door-information record of the
// node, the BBS configuration record, a conference-list record and the statistics record.
// Field names and offsets are those of the PC-Express files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kit/core/record_bytes.h"

namespace vaskor {

#define VASKOR_TEXT(Name, Offset, Slot)  \
  std::string Name() const {             \
    return Text(Offset);                 \
  }                                      \
  void Set##Name(const std::string& v) { \
    SetText(Offset, Slot, v);            \
  }                                      \
  static constexpr std::size_t k##Name = Offset;
#define VASKOR_FIELD(Type, Getter, Setter, Name, Offset) \
  Type Name() const {                                    \
    return Getter(Offset);                               \
  }                                                      \
  void Set##Name(Type v) {                               \
    Setter(Offset, v);                                   \
  }                                                      \
  static constexpr std::size_t k##Name = Offset;
#define VASKOR_BYTE(Name, Offset) VASKOR_FIELD(uint8_t, Byte, SetByte, Name, Offset)
#define VASKOR_WORD(Name, Offset) VASKOR_FIELD(uint16_t, Word, SetWord, Name, Offset)
#define VASKOR_INTEGER(Name, Offset) VASKOR_FIELD(int16_t, Integer, SetInteger, Name, Offset)
#define VASKOR_LONGINT(Name, Offset) VASKOR_FIELD(int32_t, LongInt, SetLongInt, Name, Offset)

// "PCEDOOR.DA<node>": 1704 bytes.
struct DoorInfoRecord : RecordBytes<1704> {
  VASKOR_TEXT(UserName, 0, 31)
  VASKOR_TEXT(UserLocation, 31, 47)
  VASKOR_TEXT(PhoneNumber, 78, 16)
  VASKOR_TEXT(LastCallTime, 94, 9)
  VASKOR_TEXT(LastCallDate, 103, 9)
  VASKOR_TEXT(FirstCallDate, 112, 9)
  VASKOR_TEXT(BirthDate, 121, 256)
  VASKOR_WORD(MessagesPosted, 1139)
  VASKOR_WORD(MessagesReceived, 1141)
  VASKOR_WORD(SecurityLevel, 1143)
  VASKOR_WORD(LastConference, 1145)
  VASKOR_WORD(TimesCalled, 1147)
  VASKOR_WORD(Uploads, 1149)
  VASKOR_WORD(Downloads, 1151)
  VASKOR_WORD(Ratio, 1153)
  VASKOR_WORD(RatioType, 1155)
  VASKOR_WORD(PageLength, 1157)
  VASKOR_WORD(ComputerType, 1159)
  VASKOR_WORD(DailyTimeLimit, 1161)
  VASKOR_LONGINT(DownloadBytesPerDay, 1165)
  VASKOR_LONGINT(UploadBytes, 1173)
  VASKOR_LONGINT(DownloadBytes, 1177)
  VASKOR_BYTE(KillUser, 1184)
  VASKOR_BYTE(VipUser, 1193)
  VASKOR_TEXT(SysopComment, 1205, 46)
  VASKOR_LONGINT(UploadBytesWeek, 1251)
  VASKOR_LONGINT(DownloadBytesWeek, 1255)
  VASKOR_WORD(TopUploadCps, 1260)
  VASKOR_WORD(TopDownloadCps, 1262)
  VASKOR_LONGINT(ByteCredit, 1264)
  VASKOR_INTEGER(FileCredit, 1268)
  VASKOR_LONGINT(UploadBytesMonth, 1272)
  VASKOR_LONGINT(DownloadBytesMonth, 1276)
  VASKOR_BYTE(ChatRequested, 1285)
  VASKOR_BYTE(ComPort, 1306)
  VASKOR_LONGINT(BaudRate, 1307)
  VASKOR_LONGINT(LockedRate, 1311)
  VASKOR_BYTE(CurrentConference, 1315)
  VASKOR_BYTE(NodeNumber, 1316)
  VASKOR_INTEGER(TimeLeft, 1317)
  VASKOR_BYTE(AnsiGraphics, 1319)
  VASKOR_BYTE(LocalLogin, 1383)
  VASKOR_BYTE(CommDriver, 1384)
};

// "EXPRESS.CF<node>": 15211 bytes.
struct BbsConfigRecord : RecordBytes<15211> {
  VASKOR_TEXT(BoardName, 501, 31)
  VASKOR_TEXT(SysopName, 532, 256)
  static constexpr std::size_t kComputerTypeNames = 1232;
  static constexpr std::size_t kComputerTypeNameSlot = 16;
  // Entry i of ComputerTypeNames, or nothing when the entry lies outside the record.
  std::optional<std::string> ComputerTypeName(std::size_t i) const {
    std::size_t at = kComputerTypeNames + kComputerTypeNameSlot * i;
    if (i > kSize || at >= kSize) return std::nullopt;
    return Text(at);
  }
  VASKOR_TEXT(DisplayFileDir, 1798, 256)
  VASKOR_TEXT(ColourSequence1, 1920, 11)
  VASKOR_TEXT(ColourSequence2, 1931, 11)
  VASKOR_TEXT(ColourSequence3, 1942, 11)
  VASKOR_TEXT(ColourSequence4, 1953, 11)
  VASKOR_TEXT(SysopChatColour, 3662, 11)
  VASKOR_TEXT(UserChatColour, 3673, 11)
  VASKOR_BYTE(UartIrq, 5053)
  VASKOR_WORD(UartBaseAddress, 5054)
  VASKOR_TEXT(BbsLocation, 5271, 256)
};

// One record of "CONFER.CFG": 718 bytes.
struct ConferenceRecord : RecordBytes<718> {
  VASKOR_TEXT(ConferenceName, 0, 17)
};

// The first record of "BBS.DAT": 139 bytes.
struct BbsStatsRecord : RecordBytes<139> {
  VASKOR_LONGINT(TotalCalls, 0)
  VASKOR_WORD(TodayCalls, 17)
};

#undef VASKOR_TEXT
#undef VASKOR_FIELD
#undef VASKOR_BYTE
#undef VASKOR_WORD
#undef VASKOR_INTEGER
#undef VASKOR_LONGINT

// The in-memory records (loaded at start-up, written back at the end).
extern DoorInfoRecord DoorInfo;
extern BbsConfigRecord BbsConfig;

}  // namespace vaskor
