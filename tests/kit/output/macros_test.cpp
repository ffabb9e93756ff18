// Macro codes: every macro's value from a door-information and configuration fixture, the
// scan rules, and the conference and statistics files read at the moment of expansion.
#include "kit/output/macros.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "kit/core/bbs_records.h"
#include "kit/core/settings.h"
#include "platform/video.h"
#include "tests/kit/console/screen_capture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace vaskor {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::WriteFile;

const std::string E = "\x1b";

// The explicit length keeps the zero bytes inside a record, at which a plain C string would end.
template <typename Record>
std::string Bytes(const Record& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes.data()), Record::kSize);
}

// The records lie back to back in the order of the names, and a conference's number is its place
// in that order, counted from 0.
std::string Conferences(std::initializer_list<const char*> names) {
  std::string bytes;
  for (const char* name : names) {
    ConferenceRecord record;
    record.SetConferenceName(name);
    bytes += Bytes(record);
  }
  return bytes;
}

std::string Stats(int32_t total, uint16_t today) {
  BbsStatsRecord record;
  record.SetTotalCalls(total);
  record.SetTodayCalls(today);
  return Bytes(record);
}

// Macro values come from global records and from files in the home directory. Tests change both
// freely, so each one starts with blank records, fresh files and a cleared screen. Some numbers
// sit at the edge of their type or below zero: 65535 downloads must not turn negative, and -5 and
// -3 must keep their sign.
class MacrosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BbsHomeDir = home_.path() + "/";
    LocalMode = false;
    PortHandle = nullptr;  // no caller's port: no carrier to test
    DoorInfo = DoorInfoRecord{};
    BbsConfig = BbsConfigRecord{};
    DoorInfo.SetUserName("Ada Quill");
    DoorInfo.SetUserLocation("Lowtown, Fenland");
    DoorInfo.SetPhoneNumber("555-0199");
    DoorInfo.SetLastCallTime("21:14");
    DoorInfo.SetLastCallDate("12-20-96");
    DoorInfo.SetSecurityLevel(110);
    DoorInfo.SetLastConference(4);
    DoorInfo.SetMessagesPosted(31);
    DoorInfo.SetMessagesReceived(57);
    DoorInfo.SetUploads(12);
    DoorInfo.SetDownloads(65535);
    DoorInfo.SetRatio(8);
    DoorInfo.SetRatioType(2);
    DoorInfo.SetComputerType(1);
    DoorInfo.SetDailyTimeLimit(90);
    DoorInfo.SetTopUploadCps(1650);
    DoorInfo.SetTopDownloadCps(3300);
    DoorInfo.SetDownloadBytesPerDay(2000000);
    DoorInfo.SetUploadBytes(123456789);
    DoorInfo.SetDownloadBytes(-5);
    DoorInfo.SetCurrentConference(2);
    DoorInfo.SetTimesCalled(404);
    DoorInfo.SetTimeLeft(-3);
    DoorInfo.SetNodeNumber(7);
    DoorInfo.SetBaudRate(38400);
    BbsConfig.SetBoardName("The Quiet Harbour");
    BbsConfig.SetSysopName("Mara Sysop");
    BbsConfig.SetBbsLocation("Port Ellis");
    // Every slot gets a name of its own, so a wrong index shows as a wrong name. Slot 1 holds "IBM
    // AT" to match the computer type set above.
    for (std::size_t i = 0; i < BbsConfigRecord::kComputerTypeCount; ++i) {
      std::string name = i == 1 ? "IBM AT" : "Type " + std::to_string(i);
      std::size_t at =
          BbsConfigRecord::kComputerTypeNames + BbsConfigRecord::kComputerTypeNameSlot * i;
      BbsConfig.SetText(at, BbsConfigRecord::kComputerTypeNameSlot, name);
    }
    WriteFile(home_.Host("CONFER.CFG"), Conferences({"Main", "Games", "Ham radio"}));
    WriteFile(home_.Host("BBS.DAT"), Stats(98765, 42));
    platform::SetWindow(1, 1, 80, 25);
    platform::ClearWindow();
  }

  // The text is taken by value because ExpandMacros changes its argument in place.
  static std::string Expand(std::string text) {
    ExpandMacros(text);
    return text;
  }

  ScratchDir home_;
};

struct Case {
  std::string input, expected;
};

TEST_F(MacrosTest, EveryMacroFromTheFixture) {
  const Case cases[] = {
      {"USERNAME@", "Ada Quill"},
      {"LOCATION@", "Lowtown, Fenland"},
      {"BOARDNAME@", "The Quiet Harbour"},
      {"SYSOP@", "Mara Sysop"},
      {"BBSLOCATION@", "Port Ellis"},
      {"KITVERSION@", "2.67"},
      {"SECLEVELS@", "110"},
      {"PHONENR@", "555-0199"},
      {"LASTTIME@", "21:14"},
      {"LASTDATE@", "12-20-96"},
      {"LASTCONF@", "4"},
      {"MPOSTED@", "31"},
      {"MRECIVED@", "57"},
      {"UPS@", "12"},
      {"DOWNS@", "65535"},
      {"RATIO@", "8"},
      {"RATIOTYPE@", "bytes only"},
      {"COMPUTERTYPE@", "IBM AT"},
      {"TIMEDAY@", "90"},
      {"TOPUPCPS@", "1650"},
      {"TOPDOWNCPS@", "3300"},
      {"DOWNBDAY@", "2000000"},
      {"UPK@", "123456789"},
      {"DOWNK@", "-5"},
      {"CONFNAME@", "Games"},  // conference 2 is the second record
      {"CALLS@", "404"},
      {"TIMELEFT@", "-3"},
      {"NODENR@", "7"},
      {"TOTALSCALLS@", "98765"},
      {"TODAYCALLS@", "42"},
      {"BAUD@", "38400"},
      {"MOREOFF@", ""},
      {"MOREON@", ""},
      {"CLREOL@", E + "[0K"},
  };
  for (const Case& c : cases) {
    // The table leaves out each macro's opening "@", which is added here. The angle brackets show
    // that the neighbouring text survives, and they make an empty value visible as "<>".
    EXPECT_EQ(Expand("<@" + c.input + ">"), "<" + c.expected + ">") << c.input;
  }
}

TEST_F(MacrosTest, RatioTypesAndComputerTypes) {
  const std::pair<uint16_t, std::string> ratios[] = {
      {0, "files+bytes"}, {1, "files only"}, {2, "bytes only"}, {3, "disabled"}};
  for (const auto& [type, text] : ratios) {
    DoorInfo.SetRatioType(type);
    EXPECT_EQ(Expand("@RATIOTYPE@"), text);
  }
  // An unknown type shows the name as written, without its "@".
  DoorInfo.SetRatioType(4);
  EXPECT_EQ(Expand("[@ratiotype@] @USERNAME@"), "[ratiotype@] Ada Quill");

  DoorInfo.SetComputerType(34);  // the last entry of the table
  EXPECT_EQ(Expand("@COMPUTERTYPE@."), "Type 34.");
  // Beyond it: nothing, whatever the record holds after the table's last entry.
  const std::size_t past =
      BbsConfigRecord::kComputerTypeNames +
      BbsConfigRecord::kComputerTypeNameSlot * BbsConfigRecord::kComputerTypeCount;
  BbsConfig.SetText(past, BbsConfigRecord::kComputerTypeNameSlot, "PAST");
  DoorInfo.SetComputerType(35);
  EXPECT_EQ(Expand("@COMPUTERTYPE@."), ".");
  DoorInfo.SetComputerType(65535);
  EXPECT_EQ(Expand("@COMPUTERTYPE@ @USERNAME@"), " Ada Quill");
}

TEST_F(MacrosTest, BaudInLocalMode) {
  // The record still holds 38400 here; local mode takes precedence over it.
  LocalMode = true;
  EXPECT_EQ(Expand("@BAUD@ bps"), "Local bps");
}

// Two passes explain these rows. The first looks for a few upper-case codes such as "@CLREOL@"
// anywhere in the text and replaces one of each. The second goes from left to right and stops at
// the first "@" that does not open a known macro, leaving the rest as written. So in the row with
// two "@CLREOL@" the first is replaced, while the second stops the later pass before it reaches
// "@SYSOP@".
TEST_F(MacrosTest, ScanRules) {
  const Case cases[] = {
      {"Hello @USERNAME@, welcome", "Hello Ada Quill, welcome"},
      {"@username@ @UserName@", "Ada Quill Ada Quill"},  // names in any case
      {"@USERNAME@@SYSOP@", "Ada QuillMara Sysop"},
      {"mail me@home @USERNAME@", "mail me@home @USERNAME@"},  // an "@" before stops
      {"@X1F@USERNAME@", "@X1F@USERNAME@"},                    // so does a colour code
      {"@USERNAME@ @X1F @SYSOP@", "Ada Quill @X1F @SYSOP@"},
      {"@USERNAME and more", "@USERNAME and more"},  // no closing "@"
      {"@ABCDEFGHIJKLMNOPQRSTUVW@ @SYSOP@", "@ABCDEFGHIJKLMNOPQRSTUVW@ @SYSOP@"},
      {"trailing @", "trailing @"},
      {"@", "@"},
      {"@@USERNAME@", "@@USERNAME@"},
      {"@CLREOL@x@CLREOL@ @SYSOP@", E + "[0Kx@CLREOL@ @SYSOP@"},  // only the first
      {"@clreol@ @SYSOP@", "@clreol@ @SYSOP@"},                   // only in upper case
      {"@SYSOP@ @CLREOL@", "Mara Sysop " + E + "[0K"},            // first pass, anywhere
      {"@MOREON@@MOREOFF@text", "text"},
      {"no macros", "no macros"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.input), c.expected) << c.input;
}

TEST_F(MacrosTest, ValuesAreNotScannedAgain) {
  DoorInfo.SetUserName("me@SYSOP@");
  // The scan goes on behind the inserted value. Had it looked at the value itself, the "@SYSOP@"
  // in the user's name would have been expanded too.
  EXPECT_EQ(Expand("@USERNAME@ @BOARDNAME@"), "me@SYSOP@ The Quiet Harbour");
  DoorInfo.SetUserName("@X4F");  // a colour code in a value stays for the colour pass
  EXPECT_EQ(Expand("@USERNAME@!"), "@X4F!");
}

TEST_F(MacrosTest, ValuesOfAnyLengthKeepTheTextAroundThem) {
  // "@USERNAME@" takes 10 characters, so the lengths up to 9 shrink the text and 30 makes it grow.
  // The tail has to move correctly both ways.
  for (std::size_t length : {0u, 1u, 9u, 30u}) {
    DoorInfo.SetUserName(std::string(length, 'n'));
    EXPECT_EQ(Expand("before @USERNAME@ after"), "before " + std::string(length, 'n') + " after");
  }
}

TEST_F(MacrosTest, CutAt255) {
  BbsConfig.SetBbsLocation(std::string(200, 'L'));
  // The 60 characters and the value of 200 make 260, so the value itself loses its last 5 and
  // "tail" disappears.
  std::string text = std::string(60, 't') + "@BBSLOCATION@" + "tail";
  std::string expanded = Expand(text);
  ASSERT_EQ(expanded.size(), 255u);
  EXPECT_EQ(expanded, std::string(60, 't') + std::string(195, 'L'));
  // A macro pushed beyond the cut is gone with it; one cut in half stops the scan.
  EXPECT_EQ(Expand(std::string(40, 't') + "@BBSLOCATION@@SYSOP@@UPS@"),
            std::string(40, 't') + std::string(200, 'L') + "Mara Sysop12");
  // Now 40 + 210 leaves room for 5 of the 7 characters of "@SYSOP@". Without its closing "@" it is
  // no macro and stays as "@SYSO". With the value of 200 above, the text comes to 252 characters
  // after the first macro and to exactly 255 after the second, so nothing is lost.
  BbsConfig.SetBbsLocation(std::string(210, 'L'));
  EXPECT_EQ(Expand(std::string(40, 't') + "@BBSLOCATION@@SYSOP@"),
            std::string(40, 't') + std::string(210, 'L') + "@SYSO");
}

TEST_F(MacrosTest, FilesAreReadAtTheMomentOfExpansion) {
  EXPECT_EQ(Expand("@CONFNAME@ @TOTALSCALLS@ @TODAYCALLS@"), "Games 98765 42");
  // The same two files are replaced between two expansions. Values remembered from the first one
  // would still read "Games 98765 42".
  WriteFile(home_.Host("CONFER.CFG"), Conferences({"Lobby", "Chess"}));
  WriteFile(home_.Host("BBS.DAT"), Stats(-1, 43));
  EXPECT_EQ(Expand("@CONFNAME@ @TOTALSCALLS@ @TODAYCALLS@"), "Chess -1 43");
  // Conference 0 is the first record of the list, not a mark for "none".
  DoorInfo.SetCurrentConference(0);
  EXPECT_EQ(Expand("@CONFNAME@"), "Lobby");
}

TEST_F(MacrosTest, UnreadableStatisticsShowNothing) {
  fs::remove(home_.Host("BBS.DAT"));
  // An unreadable file gives an empty value, not an unknown macro: the codes vanish with both
  // their "@" signs and the scan goes on to "@SYSOP@".
  EXPECT_EQ(Expand("[@TOTALSCALLS@][@TODAYCALLS@] @SYSOP@"), "[][] Mara Sysop");
}

TEST_F(MacrosTest, UnreadableConferenceListKeepsThePreviousName) {
  // This first expansion is needed: it reads the name that the second one falls back on once the
  // list is gone. Unlike the statistics, the conference name outlives the call that read it.
  EXPECT_EQ(Expand("@CONFNAME@"), "Games");
  fs::remove(home_.Host("CONFER.CFG"));
  EXPECT_EQ(Expand("@CONFNAME@"), "Games");
}

TEST_F(MacrosTest, ClearScreenHappensBeforeTheTextIsWritten) {
  LocalMode = true;  // no caller's port in this test
  // The 'x' gives the screen something to lose. If the code were merely taken out of the text, row
  // 1 would still show it.
  platform::WriteChar('x');
  std::string text = "one@CLS@two";
  ExpandMacros(text);
  EXPECT_EQ(text, "onetwo");
  EXPECT_EQ(testing::ScreenRow(1), "");  // cleared at once, nothing of the text yet
}

TEST_F(MacrosTest, DateAndTimeHaveTheirShapes) {
  // The test sets no clock, so it checks the shape alone: three letters of the weekday, a space at
  // index 3, four digits of the year, and the first dash at index 8.
  std::string date = Expand("@DATE@"), time = Expand("@TIME@");
  EXPECT_EQ(date.size(), 14u) << date;  // "Sat 1996-12-21"
  EXPECT_EQ(date[3], ' ');
  EXPECT_EQ(date[8], '-');
  EXPECT_NE(time.find(':'), std::string::npos) << time;
}

}  // namespace
}  // namespace vaskor
