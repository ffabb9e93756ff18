// The BBS's files: where they are looked for, the records' offsets, loading and writing
// back, short and missing files, the conference list and the statistics.
#include "kit/core/bbs_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/core/bbs_records.h"
#include "kit/core/key_input.h"
#include "kit/core/settings.h"
#include "kit/shell/command_resolution.h"
#include "platform/dos_files.h"
#include "platform/linux/testing/dos_test_hooks.h"
#include "platform/linux/testing/test_hooks.h"
#include "tests/kit/core/door_test_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace {

using namespace vaskor;
using doortest::ReadFile;
using vaskor::testing::ScratchDir;
using vaskor::testing::WriteFile;

TEST(BbsHomeDir, FromTheEnvironment) {
  const struct {
    const char* value;
    std::string expected;
  } cases[] = {
      {"C:\\BBS", "C:\\BBS\\"},
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    SetEnvString(c.value ? std::string("PCEXPRESS=") + c.value : "PCEXPRESS=");
    SetBbsHomeDir();
    EXPECT_EQ(BbsHomeDir, c.expected) << (c.value ? c.value : "(unset)");
  }
  // The value is 3 + 100 = 103 characters long; the directory is held to 79 in total, closing
  // backslash included if there is one.
  SetEnvString("PCEXPRESS=C:\\" + std::string(100, 'D'));
  SetBbsHomeDir();
  EXPECT_EQ(BbsHomeDir.size(), 79u);
}

// The node number becomes the last character of the extension, and the directory is put in front
// as it stands, so BbsHomeDir must already end in a backslash.
TEST(BbsFiles, NamesFollowTheNodeSwitch) {
  BbsHomeDir = "C:\\BBS\\";
  NodeNumber = 3;
  EXPECT_EQ(DoorInfoFileName(), "C:\\BBS\\PCEDOOR.DA3");
  EXPECT_EQ(BbsConfigFileName(), "C:\\BBS\\EXPRESS.CF3");
}

// Every field of the door-information record at its offset, in its width and byte order.
TEST(BbsRecords, DoorInfoOffsets) {
  DoorInfoRecord r;
  r.SetUserName("Alma");
  r.SetUserLocation("Harrow");
  r.SetPhoneNumber("555");
  r.SetLastCallTime("21:14");
  r.SetLastCallDate("12-20-26");
  r.SetFirstCallDate("03-02-24");
  r.SetBirthDate("07-19-71");
  // The two bytes of each of these words differ, so a swapped order shows: 0x0102 must be stored
  // as 02 01. Neighbouring words differ too, which gives away a setter aimed at the wrong field.
  r.SetMessagesPosted(0x0102);
  r.SetMessagesReceived(0x0203);
  r.SetSecurityLevel(0x0304);
  r.SetLastConference(0x0405);
  r.SetTimesCalled(0x0506);
  r.SetUploads(0x0607);
  r.SetDownloads(0x0708);
  r.SetRatio(0x0809);
  r.SetRatioType(0x090A);
  r.SetPageLength(0x0A0B);
  r.SetComputerType(0x0B0C);
  r.SetDailyTimeLimit(0x0C0D);
  r.SetDownloadBytesPerDay(0x11223344);
  r.SetUploadBytes(0x21223344);
  r.SetDownloadBytes(0x31223344);
  r.SetKillUser(1);
  r.SetVipUser(1);
  r.SetSysopComment("note");
  r.SetUploadBytesWeek(0x41223344);
  r.SetDownloadBytesWeek(0x51223344);
  r.SetTopUploadCps(0x0D0E);
  r.SetTopDownloadCps(0x0E0F);
  // The negative credits show the widths: -2 fills four bytes (FE FF FF FF), -3 only two (FD FF).
  r.SetByteCredit(-2);
  r.SetFileCredit(-3);
  r.SetUploadBytesMonth(0x61223344);
  r.SetDownloadBytesMonth(0x71223344);
  r.SetChatRequested(1);
  r.SetComPort(2);
  // 38400 is 0x9600 and 57600 is 0xE100, stored as 00 96 00 00 and 00 E1 00 00. Their expected
  // strings need an explicit length, because a plain literal would end at its first zero byte.
  r.SetBaudRate(38400);
  r.SetLockedRate(57600);
  r.SetCurrentConference(9);
  r.SetNodeNumber(4);
  r.SetTimeLeft(-5);
  r.SetAnsiGraphics(1);
  r.SetLocalLogin(1);
  r.SetCommDriver(3);
  const struct {
    std::size_t offset;
    // Texts start with a length byte. Their literals are split after it because a hex escape
    // swallows any hex digits that follow: the A of Alma would otherwise become part of the
    // number.
    std::string bytes;
  } expected[] = {
      {0,
       "\x04"
       "Alma"},
      {31,
       "\x06"
       "Harrow"},
      {78,
       "\x03"
       "555"},
      {94,
       "\x05"
       "21:14"},
      {103,
       "\x08"
       "12-20-26"},
      {112,
       "\x08"
       "03-02-24"},
      {121,
       "\x08"
       "07-19-71"},
      {1139, "\x02\x01"},
      {1141, "\x03\x02"},
      {1143, "\x04\x03"},
      {1145, "\x05\x04"},
      {1147, "\x06\x05"},
      {1149, "\x07\x06"},
      {1151, "\x08\x07"},
      {1153, "\x09\x08"},
      {1155, "\x0A\x09"},
      {1157, "\x0B\x0A"},
      {1159, "\x0C\x0B"},
      {1161, "\x0D\x0C"},
      {1165, "\x44\x33\x22\x11"},
      {1173, "\x44\x33\x22\x21"},
      {1177, "\x44\x33\x22\x31"},
      {1184, "\x01"},
      {1193, "\x01"},
      {1205,
       "\x04"
       "note"},
      {1251, "\x44\x33\x22\x41"},
      {1255, "\x44\x33\x22\x51"},
      {1260, "\x0E\x0D"},
      {1262, "\x0F\x0E"},
      {1264, "\xFE\xFF\xFF\xFF"},
      {1268, "\xFD\xFF"},
      {1272, "\x44\x33\x22\x61"},
      {1276, "\x44\x33\x22\x71"},
      {1285, "\x01"},
      {1306, "\x02"},
      {1307, std::string("\x00\x96\x00\x00", 4)},
      {1311, std::string("\x00\xE1\x00\x00", 4)},
      {1315, "\x09"},
      {1316, "\x04"},
      {1317, "\xFB\xFF"},
      {1319, "\x01"},
      {1383, "\x01"},
      {1384, "\x03"},
  };
  // Counts the non-zero bytes the table expects. The record starts out as zeros, so a higher total
  // over the whole record means that something was written outside the listed fields.
  std::size_t nonZero = 0;
  for (const auto& e : expected) {
    std::string got(reinterpret_cast<const char*>(&r.bytes[e.offset]), e.bytes.size());
    EXPECT_EQ(got, e.bytes) << "offset " << e.offset;
    for (char ch : e.bytes) nonZero += ch != 0;
  }
  std::size_t total = 0;
  for (uint8_t b : r.bytes) total += b != 0;
  EXPECT_EQ(total, nonZero) << "a setter wrote outside its field";
  EXPECT_EQ(r.TimeLeft(), -5);
  EXPECT_EQ(r.ByteCredit(), -2);
  EXPECT_EQ(r.UserName(), "Alma");
  // A text is cut to its slot.
  r.SetUserName(std::string(40, 'x'));
  // The name's slot is bytes 0 to 30, one for the length and 30 for characters. Byte 31 is the
  // length of the location, still 6 for Harrow.
  EXPECT_EQ(r.UserName().size(), 30u);
  EXPECT_EQ(r.bytes[31], 6);
}

TEST(BbsRecords, ConfigOffsets) {
  BbsConfigRecord c;
  c.SetBoardName("Board");
  c.SetSysopName("Sysop");
  c.SetDisplayFileDir("C:\\D\\");
  c.SetColourSequence1("1");
  c.SetColourSequence2("2");
  c.SetColourSequence3("3");
  c.SetColourSequence4("4");
  c.SetSysopChatColour("5");
  c.SetUserChatColour("6");
  c.SetUartIrq(5);
  c.SetUartBaseAddress(0x2F8);
  c.SetBbsLocation("Here");
  // Computer types are 16-byte entries from offset 1232, so entry 2 starts at 1264 with its length
  // byte, followed by the characters.
  c.bytes[1232 + 16 * 2] = 3;
  std::memcpy(&c.bytes[1232 + 16 * 2 + 1], "386", 3);
  EXPECT_EQ(c.bytes[501], 5);
  EXPECT_EQ(c.bytes[532], 5);
  EXPECT_EQ(c.bytes[1798], 5);
  const std::size_t colours[] = {1920, 1931, 1942, 1953, 3662, 3673};
  // Each colour text is the single digit set above; the + 1 steps over its length byte.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(c.bytes[colours[i] + 1], '1' + i);
  EXPECT_EQ(c.bytes[5053], 5);
  EXPECT_EQ(c.bytes[5054], 0xF8);
  EXPECT_EQ(c.bytes[5055], 0x02);
  EXPECT_EQ(c.bytes[5272], 'H');
  EXPECT_EQ(c.ComputerTypeName(2), "386");
  // An index whose entry would lie beyond the record gives no name rather than a read outside the
  // bytes.
  EXPECT_EQ(c.ComputerTypeName(100000), std::nullopt);
}

// A text longer than its slot is cut there and leaves the next field alone; a short string
// holds 255 characters at most however far the next field is.
TEST(BbsRecords, TextsAreCutToTheirSlots) {
  BbsConfigRecord c;
  c.SetColourSequence1("1");
  c.SetDisplayFileDir(std::string(200, 'D'));
  // The slot starts at 1798 and the first colour sequence at 1920: 122 bytes, less one for the
  // length, leaves 121.
  EXPECT_EQ(c.DisplayFileDir().size(), 121u);
  EXPECT_EQ(c.ColourSequence1(), "1");
  DoorInfoRecord d;
  d.SetBirthDate(std::string(300, 'B'));
  // Here the next tested field is far off (121 to 1139), so the one-byte length sets the limit,
  // not the slot.
  EXPECT_EQ(d.BirthDate().size(), 255u);
  EXPECT_EQ(d.MessagesPosted(), 0);
}

// Google Test builds a new fixture for each test, so each starts with its own scratch directory.
// The loaded flags and records are globals and carry over; SetUp does not reset them.
class BbsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::SetTestClock(2026, 12, 23, 23, 50, 0);
    BbsHomeDir = dir.Dos();
    NodeNumber = 0;
  }
  std::string DoorFile() const { return dir.Host("PCEDOOR.DA0"); }
  ScratchDir dir;
};

TEST_F(BbsFilesTest, LoadTakesTheCallerAndSaveKeepsEveryOtherByte) {
  DoorInfoRecord r;
  // The pattern runs through all 256 byte values before repeating (byte 37 holds 259 - 256 = 3),
  // so a lost, shifted or cleared byte shows in the comparison. The three fields the load is
  // checked on are set afterwards, over the pattern.
  for (std::size_t i = 0; i < r.bytes.size(); ++i) r.bytes[i] = static_cast<uint8_t>(i * 7);
  r.SetTimeLeft(20);
  r.SetAnsiGraphics(1);
  r.SetLocalLogin(0);
  std::string original(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  WriteFile(DoorFile(), original);

  LoadDoorInfo();
  ASSERT_TRUE(DoorInfoLoaded);
  EXPECT_TRUE(AnsiEnabled);
  EXPECT_FALSE(LocalMode);
  EXPECT_EQ(CallMinutes, 20);
  EXPECT_EQ(CallStartHour, 23);
  EXPECT_EQ(CallStartMinute, 50);

  DoorInfo.SetTimeLeft(5);
  SaveDoorInfo();
  std::string saved = ReadFile(DoorFile());
  ASSERT_EQ(saved.size(), original.size());
  std::string expected = original;
  // The minutes left are a word at 1317, low byte first: 5 is stored as 05 00. These are the only
  // two bytes the save may change.
  expected[1317] = 5;
  expected[1318] = 0;
  EXPECT_EQ(saved, expected);
}

TEST_F(BbsFilesTest, ShortOrEmptyFilesAreNotLoadedAndNeverWritten) {
  // A record is 1704 bytes, so 1703 is the longest file that is still too short.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1703}}) {
    std::string content(size, '\x5A');
    WriteFile(DoorFile(), content);
    WriteFile(dir.Host("EXPRESS.CF0"), content);
    // Cleared for each size, so that a flag found set afterwards can only come from this load.
    DoorInfoLoaded = BbsConfigLoaded = false;
    LoadDoorInfo();
    LoadBbsConfig();
    EXPECT_FALSE(DoorInfoLoaded) << size;
    EXPECT_FALSE(BbsConfigLoaded) << size;
    EXPECT_EQ(CallMinutes, 0);
    EXPECT_EQ(ReadFile(DoorFile()), content);
  }
}

TEST_F(BbsFilesTest, SavingNeverCreatesAMissingFile) {
  // The scratch directory holds neither file, so a save that created what it could not open would
  // leave one behind.
  SaveDoorInfo();
  SaveBbsConfig();
  EXPECT_FALSE(doortest::HostFileExists(DoorFile()));
  EXPECT_FALSE(doortest::HostFileExists(dir.Host("EXPRESS.CF0")));
}

TEST_F(BbsFilesTest, SaveWritesOnlyTheRecordOverALongerFile) {
  std::string content(1704 + 10, '\x11');
  WriteFile(DoorFile(), content);
  LoadDoorInfo();
  ASSERT_TRUE(DoorInfoLoaded);
  DoorInfo.SetSecurityLevel(0x2222);
  SaveDoorInfo();
  std::string saved = ReadFile(DoorFile());
  ASSERT_EQ(saved.size(), content.size());
  EXPECT_EQ(saved.substr(1704), std::string(10, '\x11'));
  EXPECT_EQ(saved.substr(1143, 2), "\x22\x22");
}

TEST_F(BbsFilesTest, ConferenceLookup) {
  std::string list;
  for (const char* name : {"Main", "Games", "Local"}) {
    ConferenceRecord r;
    r.SetConferenceName(name);
    list.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  }
  // Seven bytes after three whole records: conference 4 must come back empty, not as a name made
  // from this fragment.
  list += "partial";
  WriteFile(dir.Host("CONFER.CFG"), list);
  const struct {
    uint16_t n;
    std::string name;
  } cases[] = {
      {0, "Main"},  {1, "Main"},    {2, "Games"},
      {3, "Local"}, {201, "Local"},  // not looked up: the previous name
      {4, ""},                       // past the last whole record
      {200, ""},
  };
  // The order of the cases matters: 201 returns the name the case before it left, Local from
  // conference 3. Numbers count from 1, and 0 is taken as 1.
  for (const auto& c : cases) EXPECT_EQ(LookupConference(c.n), c.name) << c.n;
}

TEST_F(BbsFilesTest, ConferenceListMissingKeepsThePreviousName) {
  // The previous name is empty here because the last case of ConferenceLookup ends on an empty
  // one.
  EXPECT_EQ(LookupConference(1), "");
}

TEST_F(BbsFilesTest, Statistics) {
  EXPECT_FALSE(ReadBbsStats().has_value());
  // One byte short of the 139-byte record, which counts as no statistics at all.
  WriteFile(dir.Host("BBS.DAT"), std::string(138, '\0'));
  EXPECT_FALSE(ReadBbsStats().has_value());
  BbsStatsRecord s;
  s.SetTotalCalls(4711);
  s.SetTodayCalls(23);
  WriteFile(dir.Host("BBS.DAT"), std::string(reinterpret_cast<const char*>(s.bytes.data()), 139));
  auto read = ReadBbsStats();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->TotalCalls(), 4711);
  EXPECT_EQ(read->TodayCalls(), 23);
}

// The statistics are read beside a BBS that has the file open: with their own sharing mode
// whatever file was opened before (here a door-information save, which keeps everyone
// out), tried 21 times, as designed, when the BBS keeps the kit out.
TEST_F(BbsFilesTest, StatisticsReadBesideTheBbsHoldingThem) {
  // DOS open modes: the low bits give the access, the higher ones what other openers are still
  // allowed.
  constexpr uint8_t kRead = 0x00, kDenyWrite = 0x20, kDenyNone = 0x40;
  BbsStatsRecord s;
  s.SetTotalCalls(4711);
  WriteFile(dir.Host("BBS.DAT"), std::string(reinterpret_cast<const char*>(s.bytes.data()), 139));
  const struct {
    const char* name;
    uint8_t bbsMode;
    bool read;
    int32_t refusals;
  } cases[] = {
      {"the BBS reading them", kRead | kDenyNone, true, 0},
      {"the BBS reading them and keeping writers out", kRead | kDenyWrite, false, 21},
  };
  for (const auto& c : cases) {
    SaveDoorInfo();
    platform::DosHandle bbs = platform::kNoHandle;
    ASSERT_EQ(platform::DosOpen(dir.Dos() + "BBS.DAT", c.bbsMode, bbs), 0) << c.name;
    // The counter runs on from case to case, so only the difference counts. It is read after the
    // BBS's own open, which leaves just the kit's tries.
    const int32_t before = platform::host::SharingRefusals();
    const std::optional<BbsStatsRecord> read = ReadBbsStats();
    EXPECT_EQ(read.has_value(), c.read) << c.name;
    if (read) {
      EXPECT_EQ(read->TotalCalls(), 4711) << c.name;
    }
    EXPECT_EQ(platform::host::SharingRefusals() - before, c.refusals) << c.name;
    // Closed within the pass, so that the next case meets only its own holder of the file.
    platform::DosClose(bbs);
  }
}

}  // namespace
