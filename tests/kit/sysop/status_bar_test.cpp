// The status bar drawn on the local screen: each page's text and field widths, the caret
// rule across lines and pages, the flag boxes, single cells and their bounds, monochrome
// colours, and the text window moving below the bar and back.
#include "kit/sysop/status_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/core/bbs_records.h"
#include "kit/core/key_input.h"
#include "kit/core/settings.h"
#include "tests/kit/sysop/sysop_screen.h"

namespace vaskor {
namespace {

using namespace sysop_test;

// Cuts the text to the width and then fills it with blanks, so the result is exactly as long as
// the field: "Springfield", 11 letters, gets 19 blanks in a field of 30.
std::string Pad(const std::string& text, std::size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::SetTestClock(2026, 12, 23, 10, 0, 0);
    CallStartHour = 10;
    CallMinutes = 60;
    FreshScreen();
  }
};

TEST_F(StatusBarTest, CallerPageCutsAndPadsFieldsAndLeavesClearBoxesBlank) {
  DoorInfo.SetUserName("Annabelle Montgomery-Fitzwilliam");  // 32: cut to 30
  DoorInfo.SetUserLocation("Springfield");
  DoorInfo.SetSysopComment("pays in cookies");
  ShowBarPage(1);

  EXPECT_EQ(Row(1),
            " User [Annabelle Montgomery-Fitzwilli][" + Pad("Springfield", 30) + "]  Vip [ ]");
  EXPECT_EQ(Row(2), " Comment [" + Pad("pays in cookies", 45) + "]  Help F5-F8   Chat [ ]");
  // Seven cells of label, 30 of name, "][", 30 of location and the last 11 cells make up the 80
  // columns; the brackets stay in the plain colour.
  EXPECT_EQ(AttrPattern(1, 1, 80), std::string(7, 'p') + std::string(30, 'h') + "pp" +
                                       std::string(30, 'h') + std::string(11, 'p'));
  EXPECT_EQ(AttrPattern(2, 1, 80),
            std::string(10, 'p') + std::string(45, 'h') + std::string(25, 'p'));
  EXPECT_EQ(Cell(78, 1), ' ');
  EXPECT_EQ(Cell(78, 2), ' ');
  EXPECT_EQ(BarPage, 1);
}

// The marker stands one column right of its "[". Its attribute adds 80 hex for blinking and 70 hex
// for the light grey background to the colour, so light green (0A) gives FA and light red (0C)
// gives FC.
TEST_F(StatusBarTest, SetFlagsShowTheBlinkingMarkerInTheirBoxes) {
  DoorInfo.SetVipUser(1);
  DoorInfo.SetChatRequested(1);
  DoorInfo.SetKillUser(1);
  ShowBarPage(1);
  EXPECT_EQ(Cell(78, 1), '\x04');
  EXPECT_EQ(Attr(78, 1), 0xFA);  // light green, blinking, on light grey
  EXPECT_EQ(Cell(78, 2), '\x04');
  EXPECT_EQ(Attr(78, 2), 0xFC);  // light red, blinking
  EXPECT_EQ(Cell(79, 1), ']');

  ShowBarPage(2);
  EXPECT_EQ(Cell(62, 2), '\x04');
  EXPECT_EQ(Attr(62, 2), 0xFC);
  EXPECT_EQ(Cell(61, 2), '[');
}

TEST_F(StatusBarTest, CountersPageRightAlignsNumbersAndAWideOnePushesTheLine) {
  DoorInfo.SetSecurityLevel(1000);  // four digits in a field of three
  DoorInfo.SetUploads(12);
  // Megabytes are shown as whole numbers with the fraction dropped: 5500000 bytes give 5, and
  // 999999 give 0 rather than 1.
  DoorInfo.SetUploadBytes(5500000);
  DoorInfo.SetMessagesPosted(7);
  DoorInfo.SetTimesCalled(65535);
  DoorInfo.SetDownloads(3);
  DoorInfo.SetDownloadBytes(999999);
  DoorInfo.SetMessagesReceived(42);
  CallStartHour = 9;
  CallStartMinute = 50;
  CallMinutes = 5;  // ten minutes used: five over
  ShowBarPage(2);

  EXPECT_EQ(Row(1), " LvL [1000] UL(#/Mb) [   12/    5] Posted  [    7] Calls [65535]");
  EXPECT_EQ(Row(2), " Min [ -5] DL(#/Mb) [    3/    0] Recived [   42] Kill User [ ]");
  EXPECT_EQ(Row(2).find("[ ]"), 60u);  // the box stays at column 62
  EXPECT_EQ(AttrPattern(2, 1, 10), "pppppphhhp");
}

// Eleven cells hold any signed 32-bit value, as the longest, -2147483648, has ten digits and a
// sign. 2147483647 therefore still has a blank before it.
TEST_F(StatusBarTest, TransfersPageShowsThirtyTwoBitValuesElevenWide) {
  DoorInfo.SetUploadBytesWeek(123);
  DoorInfo.SetUploadBytesMonth(-1);
  DoorInfo.SetByteCredit(2147483647);
  DoorInfo.SetDownloadBytesMonth(99);
  DoorInfo.SetFileCredit(-32768);
  ShowBarPage(3);
  EXPECT_EQ(Row(1),
            " UL Week [        123]      UL Month [         -1]      Byte Cred [ 2147483647]");
  EXPECT_EQ(Row(2),
            " DL Week [          0]      DL Month [         99]      File Cred [     -32768]");
}

TEST_F(StatusBarTest, ConnectionPageLinesUpItsColumnsAndShowsDatesAsStored) {
  DoorInfo.SetBaudRate(19200);
  DoorInfo.SetLockedRate(38400);
  DoorInfo.SetTopUploadCps(1650);
  DoorInfo.SetTopDownloadCps(99);
  DoorInfo.SetLastCallDate("12-21-96");
  DoorInfo.SetLastCallTime("23:59");
  DoorInfo.SetFirstCallDate("01-01-90");
  DoorInfo.SetBirthDate("07-04-70");
  ShowBarPage(4);
  EXPECT_EQ(Row(1),
            " Baud rate  [19200] Top UL CPS [1650] Lastdate [12-21-96] First date [01-01-90]");
  EXPECT_EQ(Row(2), " Lock rate [ 38400] Top DL CPS [  99] Lasttime [23:59] Birthdate  [07-04-70]");
}

// The closing bracket is lost with the rest of the field. The cursor starts on a row the bar
// takes, so it ends on row 3, the first of the moved window.
TEST_F(StatusBarTest, AFieldTooLongForTheRowStopsAtColumnEighty) {
  DoorInfo.SetBirthDate(std::string(100, 'B'));
  platform::GotoXY(1, 1);
  ShowBarPage(4);
  EXPECT_EQ(Row(2).size(), 80u);
  EXPECT_EQ(Cell(80, 2), 'B');
  EXPECT_EQ(Row(3), "");  // nothing spilled into the text window
  EXPECT_EQ(platform::host::CursorRow(), 3);
  EXPECT_EQ(platform::GetWindow().top, 3);
}

TEST_F(StatusBarTest, HelpPagesShowTheirFixedLines) {
  struct Case {
    uint8_t page;
    std::string line1, line2;
  };
  // Bytes 18 to 1B hex are the up, down, right and left arrows of the PC character set. They must
  // reach the cells as characters and not act as controls.
  const Case cases[] = {
      {5, " Alt: [C]hat    Send [G]arbage    [H]ang Up    [Q]uit Door    Clean [S]creen",
       "      [T]ype File    [Z]end File  [J]ump 2 Dos [L]ockout"},
      {6, " Shift: [\x18] Inc Time 1 Min    [\x1A] Inc Time 5 Min    To Inc Acx 5 [Page Up]",
       "        [\x19] Dec Time 1 Min    [\x1B] Dec Time 5 Min    To Dec Acx 5 [Page Down]"},
      {7, " Shift: [Insert] Toggle Vip  User    [Home] Will Send Bell To Wpke User Up ;)",
       "        [Delete] Toggle Kill User    [End]  Toggle 25/43/50 Screen Lines Mode"},
      {8, " [F1]..[F4] Information  [F5] Help: Alt Keys  [F6] Help: Arrow/PgUp/PgDn Keys",
       " [F7] Help: Ins/Home/Del/End Keys  [F9] About Door  [F10] Removes The Bar"},
  };
  for (const Case& c : cases) {
    ShowBarPage(c.page);
    EXPECT_EQ(Row(1), c.line1) << "page " << int{c.page};
    EXPECT_EQ(Row(2), c.line2) << "page " << int{c.page};
    EXPECT_EQ(BarPage, c.page);
  }
  ShowBarPage(5);
  EXPECT_EQ(AttrPattern(1, 7, 9), "php");  // "[C]"
  EXPECT_EQ(Attr(80, 1), kPlain);          // the row's rest in the bar's colours
}

TEST_F(StatusBarTest, AboutPageShowsTheDoorTitleAndTheKitCredit) {
  // The carets in the title switch highlighting on and off and take up no cell, so "Quendril"
  // stands at columns 6 to 13.
  DoorTitle = " The ^Quendril^ door";
  ShowBarPage(9);
  EXPECT_EQ(Row(1), " The Quendril door");
  EXPECT_EQ(AttrPattern(1, 5, 14), "phhhhhhhhp");
  std::string credit = Row(2);
  EXPECT_EQ(credit.substr(0, 3), " \xC4\xC4");
  EXPECT_EQ(credit.substr(credit.size() - 2), "\xC4\xC4");
  EXPECT_NE(credit.find("Vaskor"), std::string::npos);
  EXPECT_NE(credit.find("2.67"), std::string::npos);
  EXPECT_EQ(Attr(static_cast<uint8_t>(credit.find("Vaskor") + 1), 2), kHighlighted);
}

// A caret flips one highlight state, which is kept across lines and pages. Page 1 has two carets
// round each of its three fields; the one in the name makes seven, an odd number, so the state is
// left on.
TEST_F(StatusBarTest, CaretInANameSwapsTheColoursAndCarriesToTheNextPage) {
  DoorInfo.SetUserName("Jo^e");
  ShowBarPage(1);
  // "Jo" highlighted, then everything swapped up to the end of line 1. The caret counts in
  // the field's width, so what follows moves one column left.
  EXPECT_EQ(AttrPattern(1, 8, 12), "hhppp");
  EXPECT_EQ(Row(1).substr(36, 2), "][");
  // The caret that closes the name field now turns highlighting on, so "][" is highlighted and the
  // location after it is plain.
  EXPECT_EQ(AttrPattern(1, 37, 39), "hhp");
  EXPECT_EQ(Attr(80, 1), kHighlighted);
  // Line 2 goes on in the colour line 1 ended with.
  EXPECT_EQ(AttrPattern(2, 1, 12), "hhhhhhhhhhpp");
  EXPECT_TRUE(BarHighlightState);

  // The next page starts in plain text, its first caret now turning highlighting off.
  ShowBarPage(5);
  // The letter at column 8 is highlighted when the state starts off. Here the first caret clears
  // the state and the second sets it, so the letter is plain and "]" begins the highlighted run.
  EXPECT_EQ(AttrPattern(1, 1, 10), "pppppppphh");
}

// The cursor keeps its place on the screen while the window's origin moves: screen row 12 is row
// 10 of a window that starts at row 3.
TEST_F(StatusBarTest, FirstPageMovesTheWindowBelowTheBarAndKeepsTheCursorsScreenRow) {
  platform::GotoXY(10, 12);
  platform::WriteChar('x');  // cursor now at column 11, row 12
  ShowBarPage(5);
  platform::TextWindow w = platform::GetWindow();
  EXPECT_EQ(w.top, 3);
  EXPECT_EQ(w.bottom, 25);
  EXPECT_EQ(platform::host::CursorColumn(), 11);
  EXPECT_EQ(platform::host::CursorRow(), 12);
  EXPECT_EQ(platform::WhereY(), 10);
  EXPECT_EQ(platform::GetTextAttr(), kAppColour);
  EXPECT_TRUE(platform::host::CursorVisible());
  EXPECT_TRUE(BarOn);

  // A page drawn while the bar is on moves nothing.
  ShowBarPage(6);
  EXPECT_EQ(platform::GetWindow().top, 3);
  EXPECT_EQ(platform::host::CursorRow(), 12);
  EXPECT_EQ(platform::host::CursorColumn(), 11);

  ShowBarPage(10);
  EXPECT_FALSE(BarOn);
  EXPECT_EQ(platform::GetWindow().top, 1);
  EXPECT_EQ(platform::host::CursorRow(), 12);
  EXPECT_EQ(platform::host::CursorColumn(), 11);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Attr(1, 1), kAppColour);  // cleared in the door's colour, not the bar's
  EXPECT_EQ(Attr(80, 2), kAppColour);
  // Removal is not a page of its own, so BarPage keeps the last page drawn.
  EXPECT_EQ(BarPage, 6);
}

TEST_F(StatusBarTest, ACursorOnTheBarsRowsGoesToTheWindowsTopRow) {
  platform::GotoXY(5, 2);
  ShowBarPage(8);
  EXPECT_EQ(platform::host::CursorRow(), 3);
  EXPECT_EQ(platform::host::CursorColumn(), 5);
}

TEST_F(StatusBarTest, RemovingTheBarWhenItIsOffAndOddPageNumbersChangeNothing) {
  platform::GotoXY(1, 1);
  platform::WriteChar('A');
  // Page 10 removes the bar and 1 to 9 draw a page. With the bar off, none of these four values
  // may touch the screen or the page number.
  for (uint8_t page : {uint8_t{10}, uint8_t{0}, uint8_t{11}, uint8_t{255}}) ShowBarPage(page);
  EXPECT_EQ(Row(1), "A");
  EXPECT_FALSE(BarOn);
  EXPECT_EQ(BarPage, 0);

  ShowBarPage(5);
  ShowBarPage(10);
  platform::GotoXY(1, 1);
  platform::WriteChar('B');
  ShowBarPage(10);  // the second removal leaves row 1 alone
  EXPECT_EQ(Row(1), "B");
  EXPECT_EQ(platform::GetWindow().top, 1);
}

TEST_F(StatusBarTest, BarCellWritesOnlyOnTheBarsTwoRowsUpToColumnEighty) {
  ShowBarPage(8);
  std::string before = platform::host::ScreenText();
  // Row 3, column 81, column 0 and row 0 lie one step past the bar's four edges, where nothing may
  // be written.
  WriteBarCell(14, 1, 1, 3, "X");
  WriteBarCell(14, 1, 81, 1, "X");
  WriteBarCell(14, 1, 0, 1, "X");
  WriteBarCell(14, 1, 1, 0, "X");
  EXPECT_EQ(platform::host::ScreenText(), before);

  platform::GotoXY(4, 5);
  WriteBarCell(14, 1, 79, 1, "XYZ");  // "Z" would pass the bar's right edge
  EXPECT_EQ(Cell(79, 1), 'X');
  EXPECT_EQ(Cell(80, 1), 'Y');
  EXPECT_EQ(Attr(80, 1), 0x1E);
  EXPECT_EQ(Row(2), " [F7] Help: Ins/Home/Del/End Keys  [F9] About Door  [F10] Removes The Bar");
  EXPECT_EQ(platform::host::CursorColumn(), 4);
  EXPECT_EQ(platform::host::CursorRow(), 7);
  EXPECT_EQ(platform::GetTextAttr(), kAppColour);
}

TEST_F(StatusBarTest, MonochromeCellsUseTheColoursAMonochromeAdapterHas) {
  MonoDisplay = true;
  struct Case {
    uint8_t colour, background, attribute;
  };
  // On background 15 the cell is light on black: colours 0 to 7 give 07, 8 to 15 give 0F, and 128
  // added to the colour sets the blink bit, so 138 (128 + 10) gives 8F. On background 7 it is
  // black on light: 4 and 128 give 70, 138 gives F0.
  const Case cases[] = {
      {0, 15, 0x07},   {4, 15, 0x07},   {6, 15, 0x07},   {7, 15, 0x07},   {8, 15, 0x0F},
      {10, 15, 0x0F},  {15, 15, 0x0F},  {128, 15, 0x87}, {130, 15, 0x87}, {138, 15, 0x8F},
      {142, 15, 0x8F}, {143, 15, 0x8F}, {4, 7, 0x70},    {128, 7, 0x70},  {138, 7, 0xF0},
  };
  for (const Case& c : cases) {
    WriteBarCell(c.colour, c.background, 40, 1, "M");
    EXPECT_EQ(Attr(40, 1), c.attribute)
        << "colour " << int{c.colour} << " on " << int{c.background};
  }
}

TEST_F(StatusBarTest, MonochromePageIsBlackOnWhiteWithItsFlagBoxAdapted) {
  // The colours start-up gives the bar on a monochrome adapter.
  MonoDisplay = true;
  // Background 15 comes out in two ways: the page's text gets 70 hex, black on white, while the
  // flag marker gets the black background of a single cell. Its blinking light green, 138, thus
  // becomes 8F.
  BarTextColour = 0;
  BarHighlightColour = 0;
  BarBackground = 15;
  DoorInfo.SetUserName("Mono");
  DoorInfo.SetVipUser(1);
  ShowBarPage(1);
  EXPECT_EQ(Attr(2, 1), 0x70);
  EXPECT_EQ(Attr(8, 1), 0x70);  // highlighted text looks the same
  EXPECT_EQ(Cell(78, 1), '\x04');
  EXPECT_EQ(Attr(78, 1), 0x8F);  // bright and blinking on black
}

}  // namespace
}  // namespace vaskor
