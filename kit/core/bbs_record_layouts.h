// The BBS's records, field by field: the door-information record of the node, the BBS
// configuration record, a conference-list record and the statistics record. Names and
// offsets are those of the PC-Express files; a short string's slot is the room the BBS gives
// it, never past the next field the door uses. The kit's record types and the record tool
// both work from these tables.
#pragma once

#include "kit/core/record_layout.h"

namespace vaskor {

namespace record_fields {

using enum FieldType;
inline constexpr std::size_t kLongest = kLongestShortString;

inline constexpr RecordField kDoorInfo[] = {
    {"UserName", Text, 0, 31},
    {"UserLocation", Text, 31, 47},
    {"PhoneNumber", Text, 78, 16},
    {"LastCallTime", Text, 94, 9},
    {"LastCallDate", Text, 103, 9},
    {"FirstCallDate", Text, 112, 9},
    {"BirthDate", Text, 121, kLongest},  // nothing else is read before 1139
    {"MessagesPosted", Word, 1139},
    {"MessagesReceived", Word, 1141},
    {"SecurityLevel", Word, 1143},
    {"LastConference", Word, 1145},
    {"TimesCalled", Word, 1147},
    {"Uploads", Word, 1149},
    {"Downloads", Word, 1151},
    {"Ratio", Word, 1153},
    {"RatioType", Word, 1155},
    {"PageLength", Word, 1157},
    {"ComputerType", Word, 1159},
    {"DailyTimeLimit", Word, 1161},
    {"DownloadBytesPerDay", LongInt, 1165},
    {"UploadBytes", LongInt, 1173},
    {"DownloadBytes", LongInt, 1177},
    {"KillUser", Byte, 1184},
    {"VipUser", Byte, 1193},
    {"SysopComment", Text, 1205, 46},
    {"UploadBytesWeek", LongInt, 1251},
    {"DownloadBytesWeek", LongInt, 1255},
    {"TopUploadCps", Word, 1260},
    {"TopDownloadCps", Word, 1262},
    {"ByteCredit", LongInt, 1264},
    {"FileCredit", Integer, 1268},
    {"UploadBytesMonth", LongInt, 1272},
    {"DownloadBytesMonth", LongInt, 1276},
    {"ChatRequested", Byte, 1285},
    {"ComPort", Byte, 1306},
    {"BaudRate", LongInt, 1307},
    {"LockedRate", LongInt, 1311},
    {"CurrentConference", Byte, 1315},
    {"NodeNumber", Byte, 1316},
    {"TimeLeft", Integer, 1317},
    {"AnsiGraphics", Byte, 1319},
    {"LocalLogin", Byte, 1383},
    {"CommDriver", Byte, 1384},
};

inline constexpr RecordField kBbsConfig[] = {
    {"BoardName", Text, 501, 31},
    {"SysopName", Text, 532, kLongest},
    // As many 16-byte entries as fit before DisplayFileDir.
    {"ComputerTypeNames", Text, 1232, 16, 35},
    {"DisplayFileDir", Text, 1798, 122},
    {"ColourSequence1", Text, 1920, 11},
    {"ColourSequence2", Text, 1931, 11},
    {"ColourSequence3", Text, 1942, 11},
    {"ColourSequence4", Text, 1953, 11},
    {"SysopChatColour", Text, 3662, 11},
    {"UserChatColour", Text, 3673, 11},
    {"UartIrq", Byte, 5053},
    {"UartBaseAddress", Word, 5054},
    {"BbsLocation", Text, 5271, kLongest},
};

inline constexpr RecordField kConference[] = {
    {"ConferenceName", Text, 0, 17},
};

inline constexpr RecordField kBbsStats[] = {
    {"TotalCalls", LongInt, 0},
    {"TodayCalls", Word, 17},
};

}  // namespace record_fields

// The door-information record: the only record of its file, one file per node.
inline constexpr RecordLayout kDoorInfoLayout{
    .name = "DoorInfo",
    .size = 1704,
    .perFile = RecordsPerFile::One,
    .fileName = "PCEDOOR.DA",
    .naming = FileNaming::NodeDigitAppended,
    .fields = record_fields::kDoorInfo,
};
// The BBS configuration: the only record of its file, one file per node.
inline constexpr RecordLayout kBbsConfigLayout{
    .name = "BbsConfig",
    .size = 15211,
    .perFile = RecordsPerFile::One,
    .fileName = "EXPRESS.CF",
    .naming = FileNaming::NodeDigitAppended,
    .fields = record_fields::kBbsConfig,
};
// The conference list: one record per conference.
inline constexpr RecordLayout kConferenceLayout{
    .name = "Conference",
    .size = 718,
    .perFile = RecordsPerFile::Many,
    .fileName = "CONFER.CFG",
    .naming = FileNaming::AsGiven,
    .fields = record_fields::kConference,
};
// The statistics: the door reads only the first record.
inline constexpr RecordLayout kBbsStatsLayout{
    .name = "BbsStats",
    .size = 139,
    .perFile = RecordsPerFile::Many,
    .fileName = "BBS.DAT",
    .naming = FileNaming::AsGiven,
    .fields = record_fields::kBbsStats,
};

inline constexpr const RecordLayout* kBbsRecordLayouts[] = {&kDoorInfoLayout, &kBbsConfigLayout,
                                                            &kConferenceLayout, &kBbsStatsLayout};

static_assert(FieldsFitTheRecord(kDoorInfoLayout));
static_assert(FieldsFitTheRecord(kBbsConfigLayout));
static_assert(FieldsFitTheRecord(kConferenceLayout));
static_assert(FieldsFitTheRecord(kBbsStatsLayout));
static_assert(
    [] {
      const RecordField& names = FindField(kBbsConfigLayout, "ComputerTypeNames");
      const std::size_t oneMore = names.offset + names.slot * (names.entries + 1);
      return oneMore > FindField(kBbsConfigLayout, "DisplayFileDir").offset;
    }(),
    "ComputerTypeNames takes every whole entry before DisplayFileDir");

}  // namespace vaskor
