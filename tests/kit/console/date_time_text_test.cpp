// Time and date texts on the test clock, and the cursor services of the video BIOS.
#include <gtest/gtest.h>

#include "kit/console/text_helpers.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/video.h"

namespace vaskor {
namespace {

using platform::host::SetTestClock;

// Checks the clock texts and the cursor services. Every text case first sets the test clock,
// because TimeText and DateText take just a format letter and get the moment from the clock. The
// cursor cases go through the kit's calls and read the outcome back from the host's own cursor
// state.
TEST(DateTimeText, TimeIn24HourForm) {
  struct Case {
    int hour, minute, second;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, 5, "0:00:05"}, {9, 5, 7, "9:05:07"}, {12, 0, 0, "12:00:00"}, {23, 59, 59, "23:59:59"}};
  for (const Case& c : cases) {
    SetTestClock(2001, 3, 5, c.hour, c.minute, c.second);
    EXPECT_EQ(TimeText('E'), c.text);
  }
}

TEST(DateTimeText, DateForms) {
  struct Case {
    int year, month, day;
    char format;
    const char* text;
  };
  const Case cases[] = {
      {1996, 12, 21, 'L', "Saturday December 21, 1996"},
      {1996, 12, 21, 'M', "Sat 1996-12-21"},
      {2001, 3, 5, 'M', "Mon 2001-03-05"},
      {2001, 3, 5, 'm', "Mon 2001-03-05"},
      {2001, 3, 5, 'L', "Monday March 5, 2001"},
      {2024, 2, 29, 'L', "Thursday February 29, 2024"},
      {2026, 9, 2, 'L', "Wednesday September 2, 2026"},
      {2026, 9, 2, 'X', ""},
  };
  for (const Case& c : cases) {
    SetTestClock(c.year, c.month, c.day, 10, 0, 0);
    // M and m give the same short form; a letter that names no form, such as X, gives an empty
    // text.
    EXPECT_EQ(DateText(c.format), c.text) << c.format;
  }
}

TEST(CursorServices, PositionIgnoresTheWindow) {
  platform::SetWindow(1, 3, 80, 25);
  // Column and row count from the screen's corner: taken relative to the window, row 2 would land
  // on screen row 4.
  SetCursorPosition(10, 2);
  EXPECT_EQ(platform::host::CursorColumn(), 10);
  EXPECT_EQ(platform::host::CursorRow(), 2);
}

TEST(CursorServices, HideAndRestoreTheLastVisibleShape) {
  SetCursorShape('b');
  EXPECT_TRUE(platform::host::CursorVisible());
  HideCursor();
  EXPECT_FALSE(platform::host::CursorVisible());
  SetCursorShape('x');  // changes nothing: still hidden
  EXPECT_FALSE(platform::host::CursorVisible());
  // The x sent while hidden must not have spoilt the remembered shape, or nothing visible would
  // come back here.
  RestoreCursorShape();
  EXPECT_TRUE(platform::host::CursorVisible());
  SetCursorShape('N');
  EXPECT_FALSE(platform::host::CursorVisible());
  SetCursorShape('H');
  EXPECT_TRUE(platform::host::CursorVisible());
}

}  // namespace
}  // namespace vaskor
