/*
 * Goes through the door's start-up without a caller and prints what it finds, then turns the
 * outcome into an exit code. CheckDoor reads the configuration, takes the caller's settings from
 * the record between two passes over the switches, judges the port and last looks at the screens.
 * Findings go through one Report, whose count is printed in the closing line. The exit code does
 * not follow that count: a missing bulletin raises it and the code can still be 0.
 */
#include "app/door_check.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/bulletin_menu.h"
#include "app/config_file.h"
#include "app/door_files.h"
#include "kit/core/bbs_files.h"
#include "kit/core/bbs_records.h"
#include "kit/core/door.h"
#include "kit/core/kit_init.h"
#include "kit/core/settings.h"
#include "kit/core/sysop_note.h"
#include "kit/output/display_file.h"
#include "platform/dos_files.h"
#include "platform/sysop_notes.h"

namespace quendril {
namespace {

constexpr uint8_t kFossilCommDriver = 3;
constexpr int kBulletins = 10;
// DOS error codes that CheckRecord words as "not found"; any other code but 0 is told as "could
// not be opened" with its number.
constexpr uint16_t kFileNotFound = 2, kPathNotFound = 3, kBadDrive = 15;

struct Report {
  int faults = 0;
  void Fact(const std::string& text) { std::printf("ok: %s\n", text.c_str()); }
  void Fault(const std::string& text) {
    std::printf("FAULT: %s\n", text.c_str());
    ++faults;
  }
  // A fault when there is one, else the fact.
  void Either(const std::string& fault, const std::string& fact) {
    // Both texts are built before the call, so the fact's WhereIs lookups run even when the fault
    // is what gets printed.
    fault.empty() ? Fact(fact) : Fault(fault);
  }
};

// Needs ConfigLines read and AnsiEnabled settled, as IntroFault words its message by that setting.
void CheckScreens(Report& report) {
  report.Either(ShortConfigFault(), "QUENDRIL.CFG: " + std::to_string(ConfigLinesRead) +
                                        " lines, the bulletin directory " +
                                        vaskor::WhereIs(BulletinDir()));
  report.Either(IntroFault(),
                "intro screen: " + vaskor::WhereIs(vaskor::ResolveScreenFile("DEMO")));
  report.Either(MenuScreenFault(), "menu screen: " + vaskor::WhereIs("QUENDRIL.ANS"));
  const std::string directory = BulletinDirFault();
  if (!directory.empty()) {
    report.Fault(directory);
    return;
  }
  for (int n = 1; n <= kBulletins; ++n)
    report.Either(BulletinFault(n),
                  "bulletin " + std::to_string(n) + ": " + vaskor::WhereIs(BulletinFileName(n)));
}

// One record file: false, with its fault told, when the call could not read it whole.
template <typename Record>
bool CheckRecord(const std::string& name, Record& record, Report& report) {
  // The record may be used only after a true result. The error is tested first, so size and whole
  // count only once the file could be read.
  const vaskor::RecordPeek peek = vaskor::PeekRecord(name, record.bytes.data(), Record::kSize);
  const std::string file = vaskor::FileNameOf(name), where = vaskor::WhereIs(name);
  const std::string instead = ": " + where + "; the call would run as a local call";
  // As the call says it, which looks for the file before it opens it.
  if (peek.error == kFileNotFound || peek.error == kPathNotFound || peek.error == kBadDrive) {
    report.Fault(file + " not found" + instead);
  } else if (peek.error != 0) {
    report.Fault(file + " could not be opened (DOS error " + std::to_string(peek.error) + ")" +
                 instead);
  } else if (!peek.whole) {
    report.Fault(file + " holds " + std::to_string(peek.size) + " bytes, less than its record of " +
                 std::to_string(Record::kSize) + instead);
  } else {
    report.Fact(file + ": " + where + ", " + std::to_string(peek.size) + " bytes");
    return true;
  }
  return false;
}

// The caller's record in a line, and whether its call runs on a port that is wired.
bool CheckCall(const vaskor::DoorInfoRecord& info, const vaskor::BbsConfigRecord& config,
               Report& report) {
  // LocalMode has the switches applied over the record by now, so a record that says remote
  // together with LocalMode set is shown as "(-L)".
  const bool local = vaskor::LocalMode;
  const int com = info.ComPort();
  const bool fossil = info.CommDriver() == kFossilCommDriver;
  report.Fact("the caller: " + info.UserName() + ", " + std::to_string(info.TimeLeft()) +
              " minutes left, ANSI " + (info.AnsiGraphics() != 0 ? "on" : "off") + ", COM" +
              std::to_string(com) + (fossil ? " through a FOSSIL driver" : "") + ", " +
              (info.LocalLogin() != 0 ? "a local call"
               : vaskor::LocalMode    ? "a local call (-L)"
                                      : "a remote call"));
  if (local) return true;
  // A hint, not a fault: it leaves the result alone. A base address of 1016 and IRQ 4 print as
  // "3F8h, IRQ 4" and "base=3F8,irq=4", in hexadecimal as the COM line takes it.
  if (config.UartBaseAddress() != 0 && config.UartIrq() != 0 && !fossil) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "the BBS configuration puts the UART at %Xh, IRQ %u: its COM line needs "
                  "base=%X,irq=%u",
                  config.UartBaseAddress(), config.UartIrq(), config.UartBaseAddress(),
                  config.UartIrq());
    report.Fact(text);
  }
  // A loaded driver does not settle the matter: such a call still has to pass the wiring test
  // below.
  if (fossil && !platform::FossilLoaded()) {
    report.Fault(
        "the record asks for a FOSSIL driver (CommDriver 3) and none is loaded: set "
        "VASKOR_FOSSIL=1");
    return false;
  }
  const std::string wiring = platform::ComWiring(com);
  if (wiring.empty()) {
    // Ports 1 to 8 get advice on wiring; for a number outside them, such as 0 or 9, the record
    // itself is blamed.
    report.Fault("COM" + std::to_string(com) + " is not wired: " +
                 (com >= 1 && com <= 8 ? platform::ComWiringAdvice(com)
                                       : std::string("the record's ComPort is wrong")));
    return false;
  }
  return true;
}

}  // namespace

int CheckDoor() {
  vaskor::InitKit();
  Report report;
  if (!ReadConfigFile(kConfigFileName)) {
    report.Fault("QUENDRIL.CFG not found in the door directory, " +
                 vaskor::WhereIs(platform::CurrentDirectory()) +
                 ": the door would end at once "
                 "with exit code 1 (run the check where the BBS runs the door)");
    return 1;
  }
  vaskor::FirstCommandLinePass();
  vaskor::SetBbsHomeDir();
  report.Fact("node " + std::to_string(vaskor::NodeNumber) + ", door directory " +
              vaskor::WhereIs(platform::CurrentDirectory()));
  // Host faults are counted but do not touch the exit code.
  for (const platform::CheckLine& line : platform::CheckHost())
    line.fault ? report.Fault(line.text) : report.Fact(line.text);
  vaskor::DoorInfoRecord info;
  vaskor::BbsConfigRecord config;
  // Both results are stored before they are combined; calling CheckRecord inside an && would leave
  // the second file unreported when the first one fails.
  const bool infoRead = CheckRecord(vaskor::DoorInfoFileName(), info, report);
  const bool configRead = CheckRecord(vaskor::BbsConfigFileName(), config, report);
  if (infoRead) {
    // As the call takes them from the record, before the switches have their say.
    vaskor::AnsiEnabled = info.AnsiGraphics() != 0;
    vaskor::LocalMode = info.LocalLogin() != 0;
  }
  // Has to follow the record's values, or they would overwrite the switches: with -L and a remote
  // record, LocalMode must end up true.
  vaskor::SecondCommandLinePass();
  bool runs = infoRead && configRead;
  // CheckCall reads fields from both records, so it waits for both to be whole. The screens are
  // checked either way.
  if (runs) runs = CheckCall(info, config, report);
  CheckScreens(report);
  if (runs) {
    std::printf("A call would run as the records say (%d fault%s).\n", report.faults,
                report.faults == 1 ? "" : "s");
    return 0;
  }
  std::printf("A call would not run as the records say (%d fault%s).\n", report.faults,
              report.faults == 1 ? "" : "s");
  return 1;
}

}  // namespace quendril
