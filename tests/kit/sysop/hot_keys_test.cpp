// The table of the sysop's hot keys: what each does to the caller's record, the call's
// minutes, the bar and both sides' output; the Shift rule; the clamping; the keys that are
// not hot.
#include "kit/sysop/hot_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/console/text_helpers.h"
#include "kit/core/key_codes.h"
#include "kit/sysop/status_bar.h"
#include "platform/runtime.h"
#include "tests/kit/sysop/sysop_door.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace vaskor {
namespace {

using namespace sysop_test;

constexpr uint8_t kF1 = kKeyF1, kF10 = kKeyF10;
// The keys pressed with Shift held (the shift flags say so; the codes are the keys' own).
constexpr uint8_t kShiftInsert = kKeyInsert, kShiftDelete = kKeyDelete, kShiftHome = kKeyHome,
                  kShiftEnd = kKeyEnd, kShiftPageUp = kKeyPageUp, kShiftPageDown = kKeyPageDown,
                  kShiftUp = kKeyUp, kShiftDown = kKeyDown, kShiftRight = kKeyRight,
                  kShiftLeft = kKeyLeft;
constexpr uint8_t kAltG = kKeyAltG, kAltH = kKeyAltH, kAltQ = kKeyAltQ, kAltS = kKeyAltS,
                  kAltL = kKeyAltL;
// No hot key: Alt+Z, its scan code 2Ch folded as the kit folds every extended key.
constexpr uint8_t kAltZ = 0x2C + 0x80;

using HotKeysTest = DoorFixture;

// A false result from Press means the key was not consumed. The test also checks that such a key
// leaves no trace in the record, the minutes, the screen or the bell.
TEST_F(HotKeysTest, ShiftKeysWithoutShiftAndOtherCodesGoToTheDoor) {
  DoorInfo.SetSecurityLevel(100);
  // Page 2 shows the level and the minutes, so a counter changed by mistake would also show in the
  // screen comparison below.
  ShowBarPage(2);
  auto record = DoorInfo.bytes;
  std::string screen = platform::host::ScreenText();
  int bells = platform::host::BellCount();
  for (uint8_t code : {kShiftInsert, kShiftDelete, kShiftHome, kShiftEnd, kShiftPageUp,
                       kShiftPageDown, kShiftUp, kShiftDown, kShiftRight, kShiftLeft}) {
    EXPECT_FALSE(Press(code)) << int{code};
  }
  // Alt+Z is on the help page but is no hot key; neither are plain keys or other codes.
  for (uint8_t code : {kAltZ, uint8_t{'a'}, uint8_t{27}, uint8_t{0x80}, uint8_t{0xBA},
                       uint8_t{0xC5}, uint8_t{0xFF}}) {
    // Shift is held here, so the refusal cannot come from the Shift rule. 0xBA and 0xC5 are the
    // neighbours just outside the F1 to F10 range.
    EXPECT_FALSE(Press(code, true)) << int{code};
  }
  EXPECT_EQ(DoorInfo.bytes, record);
  EXPECT_EQ(CallMinutes, 60);
  EXPECT_EQ(platform::host::ScreenText(), screen);
  EXPECT_EQ(platform::host::BellCount(), bells);
}

TEST_F(HotKeysTest, FunctionKeysSwitchPagesAndF10RemovesTheBar) {
  for (uint8_t page = 1; page <= 9; ++page) {
    // Page 9 gives 0xBB + 8 = 0xC3, the last code before F10.
    EXPECT_TRUE(Press(kF1 + page - 1));
    EXPECT_EQ(BarPage, page);
    EXPECT_TRUE(BarOn);
  }
  EXPECT_TRUE(Press(kF10));
  EXPECT_FALSE(BarOn);
  EXPECT_EQ(Row(1), "");
  EXPECT_TRUE(Press(kF10));  // nothing to remove, still consumed
  EXPECT_FALSE(BarOn);
  // Removing the bar leaves BarPage at the last page shown, so BarOn alone tells whether there is
  // a bar.
  EXPECT_EQ(BarPage, 9);
}

// One key press with both counters before and after it. Each row names both, so it also proves
// that the key leaves the other counter alone.
struct CounterCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  uint8_t code;
  uint16_t levelBefore;
  int16_t minutesBefore;
  uint16_t levelAfter;
  int16_t minutesAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CounterCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const CounterCase& c, std::ostream* os) {
  *os << c.name;
}

class CounterKeysTest : public DoorFixture, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(CounterKeysTest, ChangesTheCounterWithinItsRangeAndRefreshesItsCell) {
  const CounterCase& c = GetParam();
  DoorInfo.SetSecurityLevel(c.levelBefore);
  CallMinutes = c.minutesBefore;
  // Drawn after the old values are set and before the key, so the checks below see the cell
  // refreshed and not a page drawn afresh.
  ShowBarPage(2);
  int bells = platform::host::BellCount();

  EXPECT_TRUE(Press(c.code, true));
  EXPECT_EQ(DoorInfo.SecurityLevel(), c.levelAfter);
  EXPECT_EQ(CallMinutes, c.minutesAfter);
  // No minutes of the call are used yet, so the minutes left are the minutes allowed.
  EXPECT_EQ(Row(1).substr(6, 3), NumberText(c.levelAfter, 3));
  EXPECT_EQ(Row(2).substr(6, 3), NumberText(c.minutesAfter, 3));
  // Columns count from 1 here but from 0 in substr: 6 is the "[", 7 to 9 are the highlighted
  // digits and 10 is the "]".
  EXPECT_EQ(AttrPattern(1, 6, 10), "phhhp");
  EXPECT_EQ(AttrPattern(2, 6, 10), "phhhp");
  // The click comes once even when the counter is already at its limit and does not move, as in
  // LevelUpAt255.
  EXPECT_EQ(platform::host::BellCount(), bells + 1);  // the confirming click
}

// The level moves by 5 within 0 to 255, the minutes by 1 or 5 within 0 to 999. So 253 + 5 = 258
// stops at 255, and 3 - 5 = -2 stops at 0. A level that starts above 255 goes straight to a limit:
// 300 becomes 255 on the way up and 0 on the way down.
INSTANTIATE_TEST_SUITE_P(
    Table, CounterKeysTest,
    ::testing::Values(CounterCase{"LevelUp", kShiftPageUp, 100, 60, 105, 60},
                      CounterCase{"LevelUpTo255", kShiftPageUp, 253, 60, 255, 60},
                      CounterCase{"LevelUpAt255", kShiftPageUp, 255, 60, 255, 60},
                      CounterCase{"LevelUpFromAbove255", kShiftPageUp, 300, 60, 255, 60},
                      CounterCase{"LevelDown", kShiftPageDown, 100, 60, 95, 60},
                      CounterCase{"LevelDownTo0", kShiftPageDown, 3, 60, 0, 60},
                      CounterCase{"LevelDownAt0", kShiftPageDown, 0, 60, 0, 60},
                      CounterCase{"LevelDownFromAbove255", kShiftPageDown, 300, 60, 0, 60},
                      CounterCase{"MinuteUp", kShiftUp, 10, 10, 10, 11},
                      CounterCase{"MinuteUpAt999", kShiftUp, 10, 999, 10, 999},
                      CounterCase{"MinuteDown", kShiftDown, 10, 10, 10, 9},
                      CounterCase{"MinuteDownAt0", kShiftDown, 10, 0, 10, 0},
                      CounterCase{"FiveUp", kShiftRight, 10, 10, 10, 15},
                      CounterCase{"FiveUpTo999", kShiftRight, 10, 997, 10, 999},
                      CounterCase{"FiveDown", kShiftLeft, 10, 10, 10, 5},
                      CounterCase{"FiveDownTo0", kShiftLeft, 10, 3, 10, 0}),
    [](const ::testing::TestParamInfo<CounterCase>& info) { return info.param.name; });

// A value the page showed wider than three columns pushed the rest of its line right: a
// refresh shows the new value and blanks the rest of the old one's width.
TEST_F(HotKeysTest, ARefreshBlanksWhatIsLeftOfAWiderValue) {
  struct Case {
    const char* name;
    uint16_t level;
    int16_t minutes;
    // Pressed in order with no redraw of the page between them, so a second key meets the cell as
    // the first one left it.
    std::vector<uint8_t> keys;
    // The rows are compared only as far as the text given here. The patterns run from "[" to "]",
    // with p for plain and h for highlighted.
    const char *row1, *row2, *pattern1, *pattern2;
  };
  // Level 65535 takes five columns, so 255 is followed by two blanks and the "]" stays where it
  // was. A 0 is first set right in three columns and then padded, which gives "  0  ".
  const Case cases[] = {
      {"level 65535 up",
       65535,
       60,
       {kShiftPageUp},
       " LvL [255  ] UL",
       " Min [ 60] DL",
       "phhhhhp",
       "phhhp"},
      {"level 65535 down",
       65535,
       60,
       {kShiftPageDown},
       " LvL [  0  ] UL",
       " Min [ 60] DL",
       "phhhhhp",
       "phhhp"},
      {"blanks stay blank",
       65535,
       60,
       {kShiftPageDown, kShiftPageUp},
       " LvL [  5  ] UL",
       " Min [ 60] DL",
       "phhhhhp",
       "phhhp"},
      {"level 1000 up",
       1000,
       60,
       {kShiftPageUp},
       " LvL [255 ] UL",
       " Min [ 60] DL",
       "phhhhp",
       "phhhp"},
      {"minutes 1440 up",
       50,
       1440,
       {kShiftUp},
       " LvL [ 50] UL",
       " Min [999 ] DL",
       "phhhp",
       "phhhhp"},
      {"minutes 1002 down",
       50,
       1002,
       {kShiftLeft},
       " LvL [ 50] UL",
       " Min [997 ] DL",
       "phhhp",
       "phhhhp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorInfo.SetSecurityLevel(c.level);
    CallMinutes = c.minutes;
    // The page has to be drawn while the wide value is still set, since that is what pushes the
    // "]" to the right.
    ShowBarPage(2);
    for (uint8_t key : c.keys) EXPECT_TRUE(Press(key, true));
    EXPECT_EQ(Row(1).substr(0, std::strlen(c.row1)), c.row1);
    EXPECT_EQ(Row(2).substr(0, std::strlen(c.row2)), c.row2);
    // From the "[" to the "]": plain, the highlighted cell, plain.
    const auto end = [](const char* row) { return static_cast<uint8_t>(std::strlen(row) - 3); };
    // The "]" is the fourth character from the end of the expected text, so its column is the
    // length less 3: for " LvL [255  ] UL" that is 15 - 3 = 12.
    EXPECT_EQ(AttrPattern(1, 6, end(c.row1)), c.pattern1);
    EXPECT_EQ(AttrPattern(2, 6, end(c.row2)), c.pattern2);
  }
}

TEST_F(HotKeysTest, MinutesCutBelowThoseUsedShowANegativeRemainder) {
  CallStartHour = 9;  // an hour used
  CallMinutes = 62;
  ShowBarPage(2);
  EXPECT_TRUE(Press(kShiftLeft, true));
  EXPECT_EQ(CallMinutes, 57);
  // The limits of 0 and 999 hold for the minutes allowed, not for those left: 62 - 5 = 57 allowed,
  // less 60 used, leaves -3.
  EXPECT_EQ(Row(2).substr(6, 3), " -3");
}

TEST_F(HotKeysTest, CountersChangeWithoutTouchingTheBarOnAnotherPage) {
  ShowBarPage(1);
  std::string bar = Row(1) + "\n" + Row(2);
  // Set after the bar was copied and drawn, so a refresh that ignored the page would write over
  // the text of page 1.
  DoorInfo.SetSecurityLevel(10);
  EXPECT_TRUE(Press(kShiftPageUp, true));
  EXPECT_TRUE(Press(kShiftUp, true));
  EXPECT_EQ(DoorInfo.SecurityLevel(), 15);
  EXPECT_EQ(CallMinutes, 61);
  EXPECT_EQ(Row(1) + "\n" + Row(2), bar);
}

TEST_F(HotKeysTest, ShiftInsertTogglesVipAndItsBoxOnPageOne) {
  ShowBarPage(1);
  EXPECT_TRUE(Press(kShiftInsert, true));
  EXPECT_EQ(DoorInfo.VipUser(), 1);
  // Cell and Attr take the column first and then the row, unlike AttrPattern, which starts with
  // the row.
  EXPECT_EQ(Cell(78, 1), '\x04');
  EXPECT_EQ(Attr(78, 1), 0xFA);
  EXPECT_TRUE(Press(kShiftInsert, true));
  EXPECT_EQ(DoorInfo.VipUser(), 0);
  EXPECT_EQ(Cell(78, 1), ' ');
  EXPECT_EQ(Attr(78, 1), kPlain);

  // The flag is 0 again at this point. On a page without the box the key still sets it in the
  // record, but row 1 stays as it was.
  ShowBarPage(5);
  std::string bar = Row(1);
  EXPECT_TRUE(Press(kShiftInsert, true));
  EXPECT_EQ(DoorInfo.VipUser(), 1);
  EXPECT_EQ(Row(1), bar);
}

TEST_F(HotKeysTest, ShiftDeleteTogglesKillUserAndItsBoxOnPageTwo) {
  ShowBarPage(2);
  int bells = platform::host::BellCount();
  EXPECT_TRUE(Press(kShiftDelete, true));
  EXPECT_EQ(platform::host::BellCount(), bells + 1);  // the whole sweep is one tone
  EXPECT_EQ(DoorInfo.KillUser(), 1);
  EXPECT_EQ(Cell(62, 2), '\x04');
  EXPECT_EQ(Attr(62, 2), 0xFC);
  EXPECT_TRUE(Press(kShiftDelete, true));
  EXPECT_EQ(DoorInfo.KillUser(), 0);
  EXPECT_EQ(Cell(62, 2), ' ');
  EXPECT_EQ(Attr(62, 2), kPlain);
}

// A flag box is where its page's text puts it: a wider number before it on the line (the
// minutes of a call given more than 999) moves the box, and the marker with it.
TEST_F(HotKeysTest, TheKillUserMarkerLandsInItsBoxWhereverTheTextPutsIt) {
  for (const int16_t minutes : {62, 1002}) {
    SCOPED_TRACE(minutes);
    CallMinutes = minutes;
    DoorInfo.SetKillUser(0);
    ShowBarPage(2);
    EXPECT_TRUE(Press(kShiftDelete, true));
    const std::string row = Row(2);
    EXPECT_NE(row.find("Kill User [\x04]"), std::string::npos) << row;
    EXPECT_TRUE(Press(kShiftDelete, true));
    EXPECT_NE(Row(2).find("Kill User [ ]"), std::string::npos) << Row(2);
  }
}

TEST_F(HotKeysTest, KeysWaitingBeforeTheKillUserSweepOutlastIt) {
  platform::host::PushKey('k', 0x25);
  EXPECT_TRUE(Press(kShiftDelete, true));
  // An assertion that stops the test, so that no key is read from an empty buffer.
  ASSERT_TRUE(platform::KeyWaiting());
  EXPECT_EQ(platform::ReadKeyWord() & 0xFF, 'k');
}

TEST_F(HotKeysTest, ShiftEndSwitchesToFiftyRowsAndBackKeepingTheBar) {
  ShowBarPage(5);
  // Set beforehand to show that the change of screen mode does not lose the current text colour.
  platform::SetTextAttr(kAppColour);
  EXPECT_TRUE(Press(kShiftEnd, true));
  EXPECT_TRUE(TallScreen);
  EXPECT_EQ(platform::ScreenRows(), 50);
  // The bar holds rows 1 and 2, so the text window starts at row 3 and grows down to row 50.
  EXPECT_EQ(platform::GetWindow().top, 3);
  EXPECT_EQ(platform::GetWindow().bottom, 50);
  EXPECT_EQ(platform::GetTextAttr(), kAppColour);
  EXPECT_EQ(Row(1).substr(0, 11), " Alt: [C]ha");

  // Page 10 takes the bar away. The switch back must then give the window the whole screen, rows 1
  // to 25, and must not draw the bar again.
  ShowBarPage(10);
  EXPECT_TRUE(Press(kShiftEnd, true));
  EXPECT_FALSE(TallScreen);
  EXPECT_EQ(platform::ScreenRows(), 25);
  EXPECT_EQ(platform::GetWindow().top, 1);
  EXPECT_EQ(platform::GetWindow().bottom, 25);
  EXPECT_EQ(Row(1), "");
}

TEST_F(HotKeysTest, BellNoiseAndClearScreenReachBothSidesAndTheBarNeither) {
  ConnectCaller();
  // The bar, the counters, the flags and the screen mode are the sysop's alone.
  EXPECT_TRUE(Press(kF1));
  for (uint8_t code : {kShiftPageUp, kShiftUp, kShiftInsert, kShiftDelete, kShiftEnd}) {
    EXPECT_TRUE(Press(code, true));
  }
  EXPECT_TRUE(Press(kF10));
  EXPECT_TRUE(Press(kF1));
  EXPECT_EQ(Sent(), "");
  int bells = platform::host::BellCount();
  EXPECT_TRUE(Press(kShiftHome, true));
  EXPECT_EQ(Sent(), "\x07");
  EXPECT_GT(platform::host::BellCount(), bells);

  // The noise differs in length from press to press, so one press would prove little about its
  // range of 8 to 22 characters.
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(Press(kAltG));
    std::string noise = Sent();
    EXPECT_GE(noise.size(), 8u);
    EXPECT_LE(noise.size(), 22u);
    for (char ch : noise) {
      // The cast is needed where char is signed: 254 would otherwise read as -2 and fail the
      // check.
      EXPECT_GE(static_cast<uint8_t>(ch), 33);
      EXPECT_LE(static_cast<uint8_t>(ch), 254);
    }
  }

  // The position counts from the top of the text window. With the bar shown the window starts at
  // screen row 3, so the Q lands in screen row 12, the row checked below.
  platform::GotoXY(1, 10);
  platform::WriteChar('Q');
  EXPECT_TRUE(Press(kAltS));
  EXPECT_EQ(Sent(), "\x1b[2J");
  EXPECT_EQ(Row(12), "");  // the text window is cleared, the bar above it stays
  EXPECT_EQ(Row(1).substr(0, 7), " User [");
}

TEST_F(HotKeysTest, AltQThrowsTheCallerOutWithExitCodeOneAndKeepsTheLine) {
  ConnectCaller();
  // As the door's shutdown does, the queued output gets its time before the port closes.
  static platform::ExitProcedure closeAllPorts;
  // Kept in a static variable because an exit procedure is a plain function: the lambda can
  // capture nothing.
  closeAllPorts = platform::GetExitProc();
  platform::SetExitProc([] {
    // The earlier procedure is put back first, so it is not lost from the chain and can still run
    // once the wait is over.
    platform::SetExitProc(closeAllPorts);
    WaitOutputEmpty(PortHandle, 10);
  });
  try {
    Press(kAltQ);
    // Reached only if Press returns. The halt arrives as an exception, which lets the test look at
    // the state the door left behind.
    FAIL() << "the door went on";
  } catch (const platform::host::HaltCalled& halt) {
    EXPECT_EQ(halt.code, 1);
  }
  std::string sent = line_->TakeSent();
  EXPECT_EQ(sent,
            "\x1b[2J\x07\r\nThe Sysop is throwing you out of the door!\r\n"
            "Standby as control returns to Test BBS\r\n5 4 3 2 1 Poff!");
  // Being thrown out of the door ends the program but not the call, unlike the lockout, which
  // drops the line.
  EXPECT_FALSE(line_->HungUp());
}

TEST_F(HotKeysTest, AltQSendsWhiteOnBlackToAnAnsiCaller) {
  AnsiEnabled = true;
  try {
    Press(kAltQ);
  } catch (const platform::host::HaltCalled& halt) {
    EXPECT_EQ(halt.code, 1);
  }
  EXPECT_NE(platform::host::ScreenText().find("The Sysop is throwing you out of the door!"),
            std::string::npos);
  // No bar is up, and the message starts with a line break after the screen is cleared, so its
  // text begins in row 2.
  EXPECT_EQ(Attr(1, 2), 0x0F);  // the text in bright white on black
}

TEST_F(HotKeysTest, AltHAndAltLHangUpAndEndWithExitCodeZero) {
  for (uint8_t code : {kAltH, kAltL}) {
    // Set anew for each key: Alt+L brings the level down to 0, while Alt+H must leave the 50 as it
    // is.
    DoorInfo.SetSecurityLevel(50);
    try {
      Press(code);
      FAIL() << "the door went on";
    } catch (const platform::host::HaltCalled& halt) {
      EXPECT_EQ(halt.code, 0);
    }
    EXPECT_EQ(DoorInfo.SecurityLevel(), code == kAltL ? 0 : 50);
  }
}

TEST_F(HotKeysTest, AltLShowsTheLockoutScreenAndDropsTheLine) {
  ConnectCaller();
  testing::ScratchDir screens;
  // The directory is given with its closing slash, as in the chat tests.
  BbsConfig.SetDisplayFileDir(screens.path() + "/");
  testing::WriteFile(screens.Host("LOCKOUT"), "You are locked out.\r\n");
  DoorInfo.SetSecurityLevel(50);
  try {
    Press(kAltL);
  } catch (const platform::host::HaltCalled& halt) {
    EXPECT_EQ(halt.code, 0);
  }
  EXPECT_EQ(DoorInfo.SecurityLevel(), 0);
  // Searched for and not compared whole, since only the screen's text matters here. Finding it
  // shows that the caller was sent the screen before the line dropped.
  EXPECT_NE(line_->TakeSent().find("You are locked out."), std::string::npos);
  EXPECT_TRUE(line_->HungUp());
}

}  // namespace
}  // namespace vaskor
