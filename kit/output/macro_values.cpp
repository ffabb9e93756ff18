// The values of the macro codes: fields of the door-information and configuration records,
// the conference and statistics files read at this moment, the clock and the door state.
#include "kit/output/macro_values.h"

#include <cstdint>

#include "kit/console/text_helpers.h"
#include "kit/core/bbs_files.h"
#include "kit/core/bbs_records.h"
#include "kit/core/settings.h"
#include "kit/output/writers.h"

namespace vaskor::macros {

namespace {

const char kKitVersion[] = "2.67";

std::string Number(int32_t n) {
  return std::to_string(n);
}

// The unknown type's text has the closing "@" but not the opening one, since written starts after
// it: "@RatioType@" comes out as "RatioType@".
std::string RatioTypeText(const std::string& written) {
  switch (DoorInfo.RatioType()) {
    case 0:
      return "files+bytes";
    case 1:
      return "files only";
    case 2:
      return "bytes only";
    case 3:
      return "disabled";
    default:
      return written;  // an unknown type shows the macro's own name
  }
}

// A type beyond the table gives an empty text: nothing the sysop could mistake for a name.
std::string ComputerTypeText() {
  // The index is checked before the name is looked up, and value_or covers a type inside the table
  // for which no name is answered.
  std::size_t i = DoorInfo.ComputerType();
  if (i >= BbsConfigRecord::kComputerTypeCount) return "";
  return BbsConfig.ComputerTypeName(i).value_or("");
}

// The statistics file is read afresh for each of its macros; when it cannot be read the
// macro shows nothing rather than a number the sysop would believe.
std::string TotalCallsText() {
  std::optional<BbsStatsRecord> stats = ReadBbsStats();
  return stats ? Number(stats->TotalCalls()) : "";
}

// Reads the file for itself, so the total and today's calls in one text can come from two
// different states of the file.
std::string TodayCallsText() {
  std::optional<BbsStatsRecord> stats = ReadBbsStats();
  return stats ? Number(stats->TodayCalls()) : "";
}

std::string BaudText() {
  return LocalMode ? "Local" : Number(DoorInfo.BaudRate());
}

// The clear is a side effect of asking for the value: it is written while the text is still being
// expanded, and the macro adds no characters. "AB@CLS@CD" clears first and becomes "ABCD". The
// sequence it writes holds no "@", so it cannot start another macro.
std::string ClearScreenNow() {
  ClearScreen();
  return "";
}

// The value is a plain function pointer, so a table entry can be a lambda only if it captures
// nothing. It is called for each occurrence in a text, which keeps the time, the minutes left and
// the like current.
struct Macro {
  const char* name;
  std::string (*value)(const std::string& written);
};

// Names stand in upper case with their closing "@", because the lookup compares them whole with
// the upper-cased word. ExpandMacros reads at most 21 characters after the opening "@", so a name
// longer than that, "@" included, would never match. MOREOFF and MOREON give an empty text but
// must be listed: an unknown name would stay in the text and end the scan for everything after it.
const Macro kMacros[] = {
    {"USERNAME@", [](const std::string&) { return DoorInfo.UserName(); }},
    {"LOCATION@", [](const std::string&) { return DoorInfo.UserLocation(); }},
    {"BOARDNAME@", [](const std::string&) { return BbsConfig.BoardName(); }},
    {"SYSOP@", [](const std::string&) { return BbsConfig.SysopName(); }},
    {"BBSLOCATION@", [](const std::string&) { return BbsConfig.BbsLocation(); }},
    {"KITVERSION@", [](const std::string&) { return std::string(kKitVersion); }},
    {"SECLEVELS@", [](const std::string&) { return Number(DoorInfo.SecurityLevel()); }},
    {"PHONENR@", [](const std::string&) { return DoorInfo.PhoneNumber(); }},
    {"LASTTIME@", [](const std::string&) { return DoorInfo.LastCallTime(); }},
    {"LASTDATE@", [](const std::string&) { return DoorInfo.LastCallDate(); }},
    {"LASTCONF@", [](const std::string&) { return Number(DoorInfo.LastConference()); }},
    {"MPOSTED@", [](const std::string&) { return Number(DoorInfo.MessagesPosted()); }},
    {"MRECIVED@", [](const std::string&) { return Number(DoorInfo.MessagesReceived()); }},
    {"UPS@", [](const std::string&) { return Number(DoorInfo.Uploads()); }},
    {"DOWNS@", [](const std::string&) { return Number(DoorInfo.Downloads()); }},
    {"RATIO@", [](const std::string&) { return Number(DoorInfo.Ratio()); }},
    {"RATIOTYPE@", RatioTypeText},
    {"COMPUTERTYPE@", [](const std::string&) { return ComputerTypeText(); }},
    {"TIMEDAY@", [](const std::string&) { return Number(DoorInfo.DailyTimeLimit()); }},
    {"TOPUPCPS@", [](const std::string&) { return Number(DoorInfo.TopUploadCps()); }},
    {"TOPDOWNCPS@", [](const std::string&) { return Number(DoorInfo.TopDownloadCps()); }},
    {"DOWNBDAY@", [](const std::string&) { return Number(DoorInfo.DownloadBytesPerDay()); }},
    {"UPK@", [](const std::string&) { return Number(DoorInfo.UploadBytes()); }},
    {"DOWNK@", [](const std::string&) { return Number(DoorInfo.DownloadBytes()); }},
    {"CONFNAME@",
     [](const std::string&) { return LookupConference(DoorInfo.CurrentConference()); }},
    {"CALLS@", [](const std::string&) { return Number(DoorInfo.TimesCalled()); }},
    {"TIMELEFT@", [](const std::string&) { return Number(DoorInfo.TimeLeft()); }},
    {"DATE@", [](const std::string&) { return DateText('M'); }},
    {"TIME@", [](const std::string&) { return TimeText('E'); }},
    {"NODENR@", [](const std::string&) { return Number(DoorInfo.NodeNumber()); }},
    {"TOTALSCALLS@", [](const std::string&) { return TotalCallsText(); }},
    {"TODAYCALLS@", [](const std::string&) { return TodayCallsText(); }},
    {"BAUD@", [](const std::string&) { return BaudText(); }},
    {"MOREOFF@", [](const std::string&) { return std::string(); }},
    {"MOREON@", [](const std::string&) { return std::string(); }},
    {"CLS@", [](const std::string&) { return ClearScreenNow(); }},
};

}  // namespace

// For "@ups@" in the text, word is "UPS@" and written is "ups@". An empty value is still a
// success, which lets the caller remove the macro and go on; on false, value is left as it was.
bool MacroValue(const std::string& word, const std::string& written, std::string& value) {
  for (const Macro& macro : kMacros) {
    // The closing "@" is part of the comparison, so "TIME@" cannot match "TIMEDAY@" and the order
    // of the table does not matter.
    if (word == macro.name) {
      value = macro.value(written);
      return true;
    }
  }
  return false;
}

}  // namespace vaskor::macros
