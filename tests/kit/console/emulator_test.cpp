// The local ANSI emulator on a captured screen: golden scripts of input bytes against the
// expected screen, cursor and attribute.
#include "kit/console/emulator.h"

#include <gtest/gtest.h>

#include "platform/video.h"
#include "tests/kit/console/screen_capture.h"

namespace vaskor {
namespace {

using testing::Filled;
using testing::FillScreen;
using testing::ScreenRow;

// Feeds byte strings to LocalWrite and compares the resulting characters, cursor and attribute
// with fixed expectations. The table-driven suites share this fixture's starting state, set up
// their own cursor, fill or attribute, send one input and look at the screen. The emulator
// remembers a half-read sequence and its rendition modes from one write to the next, so several
// tests split or chain sequences on purpose, and the setup switches the modes off before each
// test. Cursor positions count from 1 within the window, while screen rows count from the top of
// the screen.
class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetWindow(1, 1, 80, 25);
    // Needed because a test may end with bold still on, as the reset test does. It comes before
    // the clear so that the window is blanked after the modes are back to normal.
    LocalWrite("\x1b[0m");  // modes off
    platform::ClearWindow();
  }
  static void ExpectCursor(uint8_t column, uint8_t row) {
    EXPECT_EQ(platform::WhereX(), column);
    EXPECT_EQ(platform::WhereY(), row);
  }
};

// Erasing, with the cursor at column 5 of row 3 on a filled screen.
struct EraseCase {
  const char* name;
  const char* sequence;
  // Expected rows 1 to 4 and 25, and where the cursor stays.
  std::string row1, row2, row3, row4, row25;
  uint8_t cursorColumn, cursorRow;
};

class EraseTest : public EmulatorTest, public ::testing::WithParamInterface<EraseCase> {};

// A full clear also homes the cursor, so those cases expect 1,1; each partial erase and each
// ignored one must leave it at 5,3.
TEST_P(EraseTest, ErasesTheRegionAndKeepsTheCursor) {
  const EraseCase& c = GetParam();
  FillScreen();
  platform::GotoXY(5, 3);
  LocalWrite(c.sequence);
  EXPECT_EQ(ScreenRow(1), c.row1);
  EXPECT_EQ(ScreenRow(2), c.row2);
  EXPECT_EQ(ScreenRow(3), c.row3);
  EXPECT_EQ(ScreenRow(4), c.row4);
  EXPECT_EQ(ScreenRow(25), c.row25);
  ExpectCursor(c.cursorColumn, c.cursorRow);
}

// The unerased rows: the pair 0, 0 blanks no columns, while Filled(3, 5, 80) is row 3 with columns
// 5 to 80 blank.
const std::string kA = Filled(1, 0, 0), kB = Filled(2, 0, 0), kC = Filled(3, 0, 0),
                  kD = Filled(4, 0, 0), kY = Filled(25, 0, 0);

// A missing parameter acts as 2 for both J and K, not as the 0 of the ANSI standard, so the bare
// forms take the whole window or line. The number 99999 does not fit 16 bits and counts as missing
// too. The cursor's own cell belongs to both partial regions: from column 5, form 0 blanks 5 to 80
// and form 1 blanks 1 to 5.
INSTANTIATE_TEST_SUITE_P(
    Erase, EraseTest,
    ::testing::Values(
        EraseCase{"Ed2ClearsWindow", "\x1b[2J", "", "", "", "", "", 1, 1},
        EraseCase{"EdWithoutParameterClearsWindow", "\x1b[J", "", "", "", "", "", 1, 1},
        EraseCase{"EdBadNumberCountsAsMissing", "\x1b[99999J", "", "", "", "", "", 1, 1},
        EraseCase{"Ed0ToEndOfScreen", "\x1b[0J", kA, kB, Filled(3, 5, 80), "", "", 5, 3},
        EraseCase{"Ed1FromStartOfScreen", "\x1b[1J", "", "", Filled(3, 1, 5), kD, kY, 5, 3},
        EraseCase{"Ed3DoesNothing", "\x1b[3J", kA, kB, kC, kD, kY, 5, 3},
        EraseCase{"ElWithoutParameterWholeLine", "\x1b[K", kA, kB, "", kD, kY, 5, 3},
        EraseCase{"El0ToEndOfLine", "\x1b[0K", kA, kB, Filled(3, 5, 80), kD, kY, 5, 3},
        EraseCase{"El1ToCursor", "\x1b[1K", kA, kB, Filled(3, 1, 5), kD, kY, 5, 3},
        EraseCase{"El2WholeLine", "\x1b[2K", kA, kB, "", kD, kY, 5, 3},
        EraseCase{"El5DoesNothing", "\x1b[5K", kA, kB, kC, kD, kY, 5, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmulatorTest, EraseToEndOfScreenFromTheLastColumnClearsTheRest) {
  FillScreen();
  platform::GotoXY(80, 24);
  // Only one cell of row 24 lies in the region, yet the erase must still go on to row 25.
  LocalWrite("\x1b[0J");
  EXPECT_EQ(ScreenRow(24), Filled(24, 0, 0));  // column 80 was blank already
  EXPECT_EQ(ScreenRow(25), "");
  ExpectCursor(80, 24);
}

TEST_F(EmulatorTest, EraseOnATallScreenKeepsToTheFixed25Rows) {
  platform::SetVideoMode(3, true);  // 43 or 50 rows
  // The rows written below go down to 31, so a mode with fewer rows would make the later checks
  // meaningless.
  ASSERT_GT(platform::ScreenRows(), 30);
  FillScreen();
  for (uint8_t row = 26; row <= 31; ++row) {
    platform::GotoXY(1, row);
    LocalWrite("tall row");
  }
  platform::GotoXY(5, 20);
  LocalWrite("\x1b[0J");
  EXPECT_EQ(ScreenRow(20), Filled(20, 5, 80));
  EXPECT_EQ(ScreenRow(25), "");
  EXPECT_EQ(ScreenRow(26), "tall row");  // the erase reaches row 25 only
  // Below row 25 the region would end before it starts: only the rest of the row goes,
  // and nothing above the cursor.
  FillScreen();
  platform::GotoXY(5, 30);
  // The text fills columns 5 to 12 and leaves the cursor at 13; four back is 9, so the erase
  // spares columns 5 to 8, which hold "tall".
  LocalWrite("tall row\x1b[4D\x1b[0J");
  EXPECT_EQ(ScreenRow(30), "    tall");
  EXPECT_EQ(ScreenRow(25), Filled(25, 0, 0));
  ExpectCursor(9, 30);
}

// Cursor moves from column 10, row 3.
struct MoveCase {
  const char* name;
  const char* sequence;
  uint8_t column, row;
};

class MoveTest : public EmulatorTest, public ::testing::WithParamInterface<MoveCase> {};

// Sequences that move nothing must still be swallowed whole; if their characters were printed,
// they would appear on row 3, where the cursor starts.
TEST_P(MoveTest, PlacesOrLeavesTheCursor) {
  platform::GotoXY(10, 3);
  LocalWrite(GetParam().sequence);
  ExpectCursor(GetParam().column, GetParam().row);
  EXPECT_EQ(ScreenRow(3), "");  // nothing shown
}

// Up and back stop at the edge, but down, forward and absolute moves past the window are dropped
// entirely. Targets are cut to a byte before that check: 258;260 becomes row 2, column 4, and 3 +
// 254 = 257 becomes row 1. A parameter of 0 means 1, but 256 cuts to row 0 and is ignored. Only
// five digits of a number count, so 0000000012 reads as 00000 and gives row 1.
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTest,
    ::testing::Values(
        MoveCase{"CupRowThenColumn", "\x1b[10;5H", 5, 10},
        MoveCase{"HvpLikeCup", "\x1b[10;5f", 5, 10},
        MoveCase{"CupWithoutParameters", "\x1b[H", 1, 1}, MoveCase{"CupZeroes", "\x1b[0;0H", 1, 1},
        MoveCase{"CupMissingRow", "\x1b[;7H", 7, 1},
        MoveCase{"CupBelowWindowIgnored", "\x1b[30;5H", 10, 3},
        MoveCase{"CupRightOfWindowIgnored", "\x1b[5;81H", 10, 3},
        MoveCase{"CupWrapsAtAByte", "\x1b[258;260H", 4, 2},
        MoveCase{"CupAt256Ignored", "\x1b[256;1H", 10, 3},
        MoveCase{"CupDigitsBeyondFiveDropped", "\x1b[0000000012;3H", 3, 1},
        MoveCase{"UpStopsAtRow1", "\x1b[5A", 10, 1}, MoveCase{"UpByZeroIsOne", "\x1b[0A", 10, 2},
        MoveCase{"UpWithoutParameter", "\x1b[A", 10, 2}, MoveCase{"DownByOne", "\x1b[B", 10, 4},
        MoveCase{"DownPastTheWindowIgnored", "\x1b[99B", 10, 3},
        MoveCase{"DownWrapsAtAByte", "\x1b[254B", 10, 1}, MoveCase{"ForwardBy5", "\x1b[5C", 15, 3},
        MoveCase{"ForwardPastTheWindowIgnored", "\x1b[71C", 10, 3},
        MoveCase{"BackStopsAtColumn1", "\x1b[99D", 1, 3},
        MoveCase{"ModeSetIgnored", "\x1b[?25h", 10, 3},
        MoveCase{"ModeResetIgnored", "\x1b[=7l", 10, 3},
        MoveCase{"PlainModeIgnored", "\x1b[4h", 10, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// No other test here sends the save sequence, and the first check depends on that: it wants a
// restore with nothing saved.
TEST_F(EmulatorTest, SaveMoveRestore) {
  LocalWrite("\x1b[u");
  ExpectCursor(1, 1);  // restore before any save
  // The sequence names the row first and ExpectCursor the column first, so 7;12 is checked as 12,
  // 7.
  LocalWrite("\x1b[7;12H\x1b[s\x1b[20;40H");
  ExpectCursor(40, 20);
  LocalWrite("\x1b[u");
  ExpectCursor(12, 7);
}

// SGR parameters from a starting attribute, in one sequence or several.
struct RenditionCase {
  const char* name;
  uint8_t start;
  const char* sequences;
  uint8_t attribute;
};

class RenditionTest : public EmulatorTest, public ::testing::WithParamInterface<RenditionCase> {};

TEST_P(RenditionTest, GivesTheAttribute) {
  // This sets the screen's attribute but not the emulator's bold or blink mode. That is why a
  // colour change from 0x0F drops the bright bit, while bold set by a sequence survives one.
  platform::SetTextAttr(GetParam().start);
  LocalWrite(GetParam().sequences);
  EXPECT_EQ(platform::GetTextAttr(), GetParam().attribute);
}

// The low four bits are the foreground with bright as bit 3, the high four the background with
// blink as bit 7. Colours change from ANSI to PC order: 33 gives 6, bold adds 8, and 44 gives 1,
// hence 0x1E. In reverse the foreground colour goes to the background, so 7;31 gives 0x40. Bold
// with reverse gives 0xF8, not the 0xF0 of a plain swap. An empty parameter counts as 1, bold, not
// as a reset.
INSTANTIATE_TEST_SUITE_P(
    Rendition, RenditionTest,
    ::testing::Values(RenditionCase{"BoldYellowOnBlue", 0x07, "\x1b[1;33;44m", 0x1E},
                      RenditionCase{"Reverse", 0x07, "\x1b[7m", 0x70},
                      RenditionCase{"ReverseThenReset", 0x07, "\x1b[7m\x1b[0m", 0x07},
                      RenditionCase{"BoldReverse", 0x07, "\x1b[1;7m", 0xF8},
                      RenditionCase{"ReverseOffAgain", 0x07, "\x1b[7m\x1b[27m", 0x07},
                      RenditionCase{"ReverseRedForeground", 0x07, "\x1b[7;31m", 0x40},
                      RenditionCase{"NoParameterIsBold", 0x07, "\x1b[m", 0x0F},
                      RenditionCase{"EmptySecondParameterIsBold", 0x07, "\x1b[0;m", 0x0F},
                      RenditionCase{"BoldStaysForLaterColour", 0x07, "\x1b[1mx\x1b[32m", 0x0A},
                      RenditionCase{"ColourClearsBright", 0x0F, "\x1b[31m", 0x04},
                      RenditionCase{"BackgroundClearsBlink", 0x8F, "\x1b[41m", 0x4F},
                      RenditionCase{"ForegroundKeepsBackgroundAndBlink", 0x9F, "\x1b[32m", 0x92},
                      RenditionCase{"Blink", 0x07, "\x1b[5m", 0x87},
                      RenditionCase{"SlowBlinkToo", 0x07, "\x1b[6m", 0x87},
                      RenditionCase{"UnderlineIsBold", 0x07, "\x1b[4m", 0x0F},
                      RenditionCase{"Conceal", 0x1E, "\x1b[8m", 0x00},
                      RenditionCase{"ConcealKeepsBold", 0x07, "\x1b[1;8m", 0x08},
                      RenditionCase{"ResetClearsEverything", 0x4E, "\x1b[1;5;7;0m", 0x07},
                      RenditionCase{"UnknownParameterIgnored", 0x1E, "\x1b[99;22m", 0x1E},
                      RenditionCase{"EveryColourOrder", 0x07, "\x1b[30;41m\x1b[33;44m\x1b[36;45m",
                                    0x53}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmulatorTest, TextTakesTheAttributeInForce) {
  LocalWrite("\x1b[1;31mR\x1b[0mg");
  EXPECT_EQ(ScreenRow(1), "Rg");
  EXPECT_EQ(testing::AttributeAt(1, 1), 0x0C);
  EXPECT_EQ(testing::AttributeAt(2, 1), 0x07);
}

// What is shown when a sequence is not understood, from column 1 of row 1.
struct ShownCase {
  const char* name;
  std::string input;
  std::string row1;
};

class ShownTest : public EmulatorTest, public ::testing::WithParamInterface<ShownCase> {};

// The ESC that opens a sequence is never shown, only what followed it; a second ESC is shown as a
// character and opens nothing, so the [2J after it is plain text.
TEST_P(ShownTest, ShowsThePendingCharacters) {
  LocalWrite(GetParam().input);
  EXPECT_EQ(ScreenRow(1), GetParam().row1);
  EXPECT_EQ(platform::GetTextAttr(), 0x07);
}

INSTANTIATE_TEST_SUITE_P(
    Shown, ShownTest,
    ::testing::Values(
        // The ";" that would start a sixth parameter is the 11th character: not stored.
        ShownCase{"SixthParameter", "\x1b[1;2;3;4;5;6m", "[1;2;3;4;56m"},
        ShownCase{"TwoSemicolons", "\x1b[1;;5H", "[1;;5H"},
        ShownCase{"LeadingTwoSemicolons", "\x1b[;;H", "[;;H"},
        ShownCase{"EscLetter",
                  "\x1b"
                  "AB",
                  "AB"},
        ShownCase{"EscEscShowsTheGlyph", "\x1b\x1b[2J", "\x1b[2J"},
        ShownCase{"DeviceStatusRequest", "\x1b[6n", "[6n"},
        ShownCase{"PrivateMarkerKept", "\x1b[?1n", "[?1n"},
        // Ten characters are remembered; the final one is the eleventh and is lost.
        ShownCase{"LongSequenceLosesItsEnd", "\x1b[1;2;3;4;5Qx", "[1;2;3;4;5x"},
        ShownCase{"ControlCharacterAsFinal", "\x1b[5\x01z", "[5\x01z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmulatorTest, FormFeedInsideAnUnknownSequenceClearsTheWindow) {
  LocalWrite("old text\r\n");
  // The pending characters go out as if they were text, so the form feed acts: it wipes the [5
  // just shown along with the old text and homes the cursor, and "new" lands on row 1.
  LocalWrite("\x1b[5\x0cnew");
  EXPECT_EQ(ScreenRow(1), "new");
  EXPECT_EQ(ScreenRow(2), "");
}

TEST_F(EmulatorTest, SequenceSplitAcrossWrites) {
  LocalWrite("a\x1b");
  LocalWrite("[");
  LocalWrite("1;3");
  // The cut falls inside a number: 3 and 1 must join to 31, giving red plus bold, 0x0C, and not
  // two parameters.
  LocalWrite("1mX\x1b[3");
  LocalWrite(";1H");
  EXPECT_EQ(ScreenRow(1), "aX");
  EXPECT_EQ(testing::AttributeAt(2, 1), 0x0C);
  ExpectCursor(1, 3);
}

TEST_F(EmulatorTest, ControlCharactersInText) {
  LocalWrite("abc\rX\x08Y\x01");
  // X overwrites a, the backspace only moves left, Y overwrites X, and character 1 is drawn over
  // b. The literal is split because \x01c would be read as one hex escape.
  EXPECT_EQ(ScreenRow(1),
            "Y\x01"
            "c");
  LocalWrite("\x0c");
  EXPECT_EQ(ScreenRow(1), "");
  ExpectCursor(1, 1);
}

TEST_F(EmulatorTest, LineFeedScrollsInABlackBackground) {
  platform::GotoXY(1, 25);
  // Bold white on blue is 0x1F. The line feed on the last row scrolls the text up to row 24, and
  // the fresh row must not take the blue.
  LocalWrite("\x1b[1;37;44mlast\n");
  EXPECT_EQ(ScreenRow(24), "last");
  EXPECT_EQ(testing::AttributeAt(1, 24), 0x1F);
  EXPECT_EQ(testing::AttributeAt(1, 25) & 0xF0, 0x00);  // the new line's background
  EXPECT_EQ(platform::GetTextAttr(), 0x1F);             // restored after the LF
}

TEST_F(EmulatorTest, ResetForgetsTheSequenceNotTheModes) {
  LocalWrite("\x1b[1m\x1b[12");
  EmulatorReset();
  // Had the reset kept the unfinished 12, this would complete a cursor move to row 123 and show
  // nothing.
  LocalWrite("3H");
  EXPECT_EQ(ScreenRow(1), "3H");
  EXPECT_EQ(testing::AttributeAt(1, 1), 0x0F);  // bold still on
}

TEST_F(EmulatorTest, WorksInASmallerWindow) {
  platform::SetWindow(1, 3, 80, 25);  // a status bar on rows 1 and 2
  platform::ClearWindow();
  LocalWrite("\x1b[2;5Hx\x1b[2J");
  ExpectCursor(1, 1);
  // Row 23 of a window that starts at screen row 3 is screen row 25. The move to row 24 is
  // ignored, so the cursor stays just after the six letters, at column 7.
  LocalWrite("\x1b[23;1Hbottom\x1b[24;1H");
  EXPECT_EQ(ScreenRow(25), "bottom");
  ExpectCursor(7, 23);  // row 24 of the window does not exist
}

}  // namespace
}  // namespace vaskor
