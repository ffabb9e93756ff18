// The BBS's records as the door keeps them in memory: the door-information record of the
// node, the BBS configuration record, a conference-list record and the statistics record.
// Each field's type, offset and slot come from the tables in bbs_record_layouts.h; a record
// names the fields it gives accessors for, and a name the table lacks stops the build.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kit/core/bbs_record_layouts.h"
#include "kit/core/record_bytes.h"

namespace vaskor {

// A record of the layout: its bytes, and the layout to look its fields up in.
template <const RecordLayout& Layout>
struct LaidOutRecord : RecordBytes<Layout.size> {
  static constexpr const RecordLayout& kLayout = Layout;
};

// Name() and SetName(), and kName, the field's offset.
#define VASKOR_FIELD(Name)                                                 \
  static constexpr RecordField k##Name##Field = FindField(kLayout, #Name); \
  static constexpr std::size_t k##Name = k##Name##Field.offset;            \
  FieldValue<k##Name##Field.type> Name() const {                           \
    return Get<k##Name##Field.type>(k##Name##Field);                       \
  }                                                                        \
  void Set##Name(const FieldValue<k##Name##Field.type>& v) {               \
    Set<k##Name##Field.type>(k##Name##Field, v);                           \
  }

// The door-information record of the node.
struct DoorInfoRecord : LaidOutRecord<kDoorInfoLayout> {
  VASKOR_FIELD(UserName)
  VASKOR_FIELD(UserLocation)
  VASKOR_FIELD(PhoneNumber)
  VASKOR_FIELD(LastCallTime)
  VASKOR_FIELD(LastCallDate)
  VASKOR_FIELD(FirstCallDate)
  VASKOR_FIELD(BirthDate)
  VASKOR_FIELD(MessagesPosted)
  VASKOR_FIELD(MessagesReceived)
  VASKOR_FIELD(SecurityLevel)
  VASKOR_FIELD(LastConference)
  VASKOR_FIELD(TimesCalled)
  VASKOR_FIELD(Uploads)
  VASKOR_FIELD(Downloads)
  VASKOR_FIELD(Ratio)
  VASKOR_FIELD(RatioType)
  VASKOR_FIELD(PageLength)
  VASKOR_FIELD(ComputerType)
  VASKOR_FIELD(DailyTimeLimit)
  VASKOR_FIELD(DownloadBytesPerDay)
  VASKOR_FIELD(UploadBytes)
  VASKOR_FIELD(DownloadBytes)
  VASKOR_FIELD(KillUser)
  VASKOR_FIELD(VipUser)
  VASKOR_FIELD(SysopComment)
  VASKOR_FIELD(UploadBytesWeek)
  VASKOR_FIELD(DownloadBytesWeek)
  VASKOR_FIELD(TopUploadCps)
  VASKOR_FIELD(TopDownloadCps)
  VASKOR_FIELD(ByteCredit)
  VASKOR_FIELD(FileCredit)
  VASKOR_FIELD(UploadBytesMonth)
  VASKOR_FIELD(DownloadBytesMonth)
  VASKOR_FIELD(ChatRequested)
  VASKOR_FIELD(ComPort)
  VASKOR_FIELD(BaudRate)
  VASKOR_FIELD(LockedRate)
  VASKOR_FIELD(CurrentConference)
  VASKOR_FIELD(NodeNumber)
  VASKOR_FIELD(TimeLeft)
  VASKOR_FIELD(AnsiGraphics)
  VASKOR_FIELD(LocalLogin)
  VASKOR_FIELD(CommDriver)
};

// The BBS configuration record of the node.
struct BbsConfigRecord : LaidOutRecord<kBbsConfigLayout> {
  VASKOR_FIELD(BoardName)
  VASKOR_FIELD(SysopName)
  static constexpr RecordField kComputerTypeNamesField = FindField(kLayout, "ComputerTypeNames");
  static constexpr std::size_t kComputerTypeNames = kComputerTypeNamesField.offset;
  static constexpr std::size_t kComputerTypeNameSlot = kComputerTypeNamesField.slot;
  static constexpr std::size_t kComputerTypeCount = kComputerTypeNamesField.entries;
  // Entry i of ComputerTypeNames, or nothing when the entry lies outside the record.
  std::optional<std::string> ComputerTypeName(std::size_t i) const {
    std::size_t at = kComputerTypeNames + kComputerTypeNameSlot * i;
    if (i > kSize || at >= kSize) return std::nullopt;
    return Text(at);
  }
  VASKOR_FIELD(DisplayFileDir)
  VASKOR_FIELD(ColourSequence1)
  VASKOR_FIELD(ColourSequence2)
  VASKOR_FIELD(ColourSequence3)
  VASKOR_FIELD(ColourSequence4)
  VASKOR_FIELD(SysopChatColour)
  VASKOR_FIELD(UserChatColour)
  VASKOR_FIELD(UartIrq)
  VASKOR_FIELD(UartBaseAddress)
  VASKOR_FIELD(BbsLocation)
};

// One record of the conference list.
struct ConferenceRecord : LaidOutRecord<kConferenceLayout> {
  VASKOR_FIELD(ConferenceName)
};

// A record of the statistics file (the door reads the first).
struct BbsStatsRecord : LaidOutRecord<kBbsStatsLayout> {
  VASKOR_FIELD(TotalCalls)
  VASKOR_FIELD(TodayCalls)
};

#undef VASKOR_FIELD

// The in-memory records (loaded at start-up, written back at the end).
extern DoorInfoRecord DoorInfo;
extern BbsConfigRecord BbsConfig;

}  // namespace vaskor
