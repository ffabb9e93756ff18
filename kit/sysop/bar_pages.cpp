// The nine pages of the status bar: the caller's record (pages 1-4), the hot-key help
// (5-8) and the about page (9). Each page is two lines of fixed pieces and field values;
// a caret in either swaps plain and highlighted text.
#include <algorithm>
#include <string>

#include "kit/console/text_helpers.h"
#include "kit/core/bbs_records.h"
#include "kit/core/key_input.h"
#include "kit/core/settings.h"
#include "kit/sysop/bar_layout.h"
#include "kit/sysop/status_bar.h"
#include "platform/short_string.h"

namespace vaskor {

// Turns a page number into two lines of text, draws them, and notes where the cells that change
// later ended up. DrawBarPage has BarPageLines pick a builder, passes the result to DrawBarLines,
// then lays the set flag markers over the blanks. The builders of pages 1 and 2 fill PageCells as
// a side effect, and the counter and flag hot keys write at those positions, so a page must be
// built before its cells are redrawn.
BarCells PageCells;

namespace {

// Decimal megabytes, and the division drops the remainder: 1,999,999 bytes show as 1.
constexpr int32_t kBytesPerMb = 1000000;
constexpr char kArrowUp = 24, kArrowDown = 25, kArrowRight = 26, kArrowLeft = 27;
// 196 does not fit a signed char, so the cast keeps the byte value explicit.
constexpr char kRule = static_cast<char>(196);  // horizontal box-drawing line

// The width is a minimum: a level of 65535 takes five columns where three were asked for.
std::string Number(int32_t value, uint8_t width) {
  return NumberText(value, width);
}

std::string Field(const std::string& text, uint8_t width) {
  return PadRight(text, width, ' ');
}

// A line of a page as it is written, with the cells a hot key draws again noted where their
// text goes: a cell's column counts the characters before it that are shown (a caret swaps
// the colours and takes no column).
class PageLine {
 public:
  explicit PageLine(uint8_t row) : row_(row) {}
  PageLine& operator<<(const std::string& piece) {
    text_ += piece;
    return *this;
  }
  // The column comes from the text written so far, so it must be taken before the value is
  // appended. After " LvL [^" six characters are shown, which puts the level in column 7.
  PageLine& Cell(BarCell& cell, const std::string& value) {
    cell = {ShownColumns(), row_, static_cast<uint8_t>(value.size())};
    text_ += value;
    return *this;
  }
  std::string text() const { return text_; }

 private:
  uint8_t ShownColumns() const {
    // Columns count from 1, so an empty line gives column 1.
    size_t shown = 1;
    for (char ch : text_)
      if (ch != '^') ++shown;
    // The limit keeps a very long line from wrapping round to a small column number.
    return static_cast<uint8_t>(std::min<size_t>(shown, 255));
  }
  uint8_t row_;
  std::string text_;
};

// A flag box: a space between brackets, the marker when the flag is set.
constexpr char kEmptyBox[] = " ";

// With both fields 30 wide the Vip box falls in column 78; the 45-wide comment puts the Chat box
// in column 78 too.
BarLines CallerPage() {
  const DoorInfoRecord& d = DoorInfo;
  PageLine line1(1), line2(2);
  line1 << " User [^" << Field(d.UserName(), 30) << "^][^" << Field(d.UserLocation(), 30)
        << "^]  Vip [";
  line1.Cell(PageCells.vip, kEmptyBox) << "]";
  line2 << " Comment [^" << Field(d.SysopComment(), 45) << "^]  Help F5-F8   Chat [";
  line2.Cell(PageCells.chat, kEmptyBox) << "]";
  return {line1.text(), line2.text()};
}

BarLines CountersPage() {
  const DoorInfoRecord& d = DoorInfo;
  PageLine line1(1), line2(2);
  line1 << " LvL [^";
  line1.Cell(PageCells.level, Number(d.SecurityLevel(), kCounterCellWidth))
      << "^] UL(#/Mb) [^" << Number(d.Uploads(), 5) << "^/^"
      << Number(d.UploadBytes() / kBytesPerMb, 5) << "^] Posted  [^"
      << Number(d.MessagesPosted(), 5) << "^] Calls [^" << Number(d.TimesCalled(), 5) << "^]";
  line2 << " Min [^";
  // MinutesLeft is also what ChangeCallMinutes redraws here, so both must keep using the same
  // source and width.
  line2.Cell(PageCells.minutes, Number(MinutesLeft(), kCounterCellWidth))
      << "^] DL(#/Mb) [^" << Number(d.Downloads(), 5) << "^/^"
      << Number(d.DownloadBytes() / kBytesPerMb, 5) << "^] Recived [^"
      << Number(d.MessagesReceived(), 5) << "^] Kill User [";
  line2.Cell(PageCells.killUser, kEmptyBox) << "]";
  return {line1.text(), line2.text()};
}

// These are full counts, not megabytes; eleven columns hold any 32-bit value, sign included.
BarLines TransfersPage() {
  const DoorInfoRecord& d = DoorInfo;
  return {" UL Week [^" + Number(d.UploadBytesWeek(), 11) + "^]      UL Month [^" +
              Number(d.UploadBytesMonth(), 11) + "^]      Byte Cred [^" +
              Number(d.ByteCredit(), 11) + "^]",
          " DL Week [^" + Number(d.DownloadBytesWeek(), 11) + "^]      DL Month [^" +
              Number(d.DownloadBytesMonth(), 11) + "^]      File Cred [^" +
              Number(d.FileCredit(), 11) + "^]"};
}

BarLines ConnectionPage() {
  const DoorInfoRecord& d = DoorInfo;
  return {" Baud rate  [^" + Number(d.BaudRate(), 5) + "^] Top UL CPS [^" +
              Number(d.TopUploadCps(), 4) + "^] Lastdate [^" + d.LastCallDate() +
              "^] First date [^" + d.FirstCallDate() + "^]",
          " Lock rate [^" + Number(d.LockedRate(), 6) + "^] Top DL CPS [^" +
              Number(d.TopDownloadCps(), 4) + "^] Lasttime [^" + d.LastCallTime() +
              "^] Birthdate  [^" + d.BirthDate() + "^]"};
}

// The help pages are fixed text: a change to the key table in hot_keys.cpp has to be made here by
// hand.
BarLines AltKeysPage() {
  return {" Alt: [^C^]hat    Send [^G^]arbage    [^H^]ang Up    [^Q^]uit Door    Clean [^S^]creen",
          "      [^T^]ype File    [^Z^]end File  [^J^]ump 2 Dos [^L^]ockout"};
}

BarLines ArrowKeysPage() {
  // The std::string comes first because adding a char to a bare literal would move its pointer
  // instead of joining text.
  return {std::string(" Shift: [^") + kArrowUp + "^] Inc Time 1 Min    [^" + kArrowRight +
              "^] Inc Time 5 Min    To Inc Acx 5 [^Page Up^]",
          std::string("        [^") + kArrowDown + "^] Dec Time 1 Min    [^" + kArrowLeft +
              "^] Dec Time 5 Min    To Dec Acx 5 [^Page Down^]"};
}

BarLines EditKeysPage() {
  return {" Shift: [^Insert^] Toggle Vip  User    [^Home^] Will Send Bell To Wpke User Up ;)",
          "        [^Delete^] Toggle Kill User    [^End^]  Toggle 25/43/50 Screen Lines Mode"};
}

BarLines OverviewPage() {
  return {" [^F1^]..[^F4^] Information  [^F5^] Help: Alt Keys  [^F6^] Help: Arrow/PgUp/PgDn Keys",
          " [^F7^] Help: Ins/Home/Del/End Keys  [^F9^] About Door  [^F10^] Removes The Bar"};
}

BarLines AboutPage() {
  std::string rule(2, kRule);
  return {DoorTitle, " " + rule + "[ ^Vaskor^ door kit, version 2.67 ]" + rule};
}

}  // namespace

BarLines BarPageLines(uint8_t page) {
  BarLines lines;
  switch (page) {
    case 1:
      lines = CallerPage();
      break;
    case 2:
      lines = CountersPage();
      break;
    case 3:
      lines = TransfersPage();
      break;
    case 4:
      lines = ConnectionPage();
      break;
    case 5:
      lines = AltKeysPage();
      break;
    case 6:
      lines = ArrowKeysPage();
      break;
    case 7:
      lines = EditKeysPage();
      break;
    case 8:
      lines = OverviewPage();
      break;
    case 9:
      lines = AboutPage();
      break;
    // Any other number, kNoBarPage included, gives two empty lines.
    default:
      break;
  }
  platform::CutShort(lines.line1);
  platform::CutShort(lines.line2);
  return lines;
}

void DrawBarPage(uint8_t page) {
  BarLines lines = BarPageLines(page);
  // The lines go first, since drawing them afterwards would wipe the markers.
  DrawBarLines(lines.line1, lines.line2);
  // A clear flag keeps the space of the line text.
  if (page == kCallerPage) {
    // Any non-zero value counts as set, as it does in ToggleVip.
    if (DoorInfo.VipUser() != 0) DrawFlagBox(PageCells.vip, true, kVipSetColour);
    if (DoorInfo.ChatRequested() != 0) DrawFlagBox(PageCells.chat, true, kFlagSetColour);
  } else if (page == kCountersPage) {
    if (DoorInfo.KillUser() != 0) DrawFlagBox(PageCells.killUser, true, kFlagSetColour);
  }
  // The hot keys compare BarPage with a cell's page before they touch that cell, so it must name
  // the page just drawn.
  BarPage = page;
}

}  // namespace vaskor
