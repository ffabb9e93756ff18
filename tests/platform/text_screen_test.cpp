// The local text screen: teletype writes, the window, scrolling and clearing.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/testing/test_hooks.h"
#include "platform/video.h"

namespace {

using platform::host::ScreenLine;

void Write(const std::string& text) {
  for (char ch : text) platform::WriteChar(static_cast<uint8_t>(ch));
}

class TextScreen : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetVideoMode(3, false);
    platform::SetTextAttr(0x07);
  }
};

TEST_F(TextScreen, TeletypeHandlesCrLfAndBackspace) {
  Write("Hello\r\nWorld\b\bX");
  EXPECT_EQ(ScreenLine(1), "Hello");
  EXPECT_EQ(ScreenLine(2), "WorXd");
  EXPECT_EQ(platform::WhereX(), 5);
  EXPECT_EQ(platform::WhereY(), 2);
  Write("\r");
  EXPECT_EQ(platform::WhereX(), 1);
  Write("\b");  // nothing left of column 1
  EXPECT_EQ(platform::WhereX(), 1);
  Write("\x07\x01");  // other control codes are glyphs
  EXPECT_EQ(ScreenLine(2).substr(0, 2), "\x07\x01");
}

TEST_F(TextScreen, WritesWrapAndScrollInsideTheWindow) {
  Write("top");
  platform::SetWindow(11, 3, 20, 5);  // 10 columns, 3 rows
  EXPECT_EQ(platform::WhereX(), 1);
  platform::SetTextAttr(0x1E);
  Write("0123456789ab\r\nline3\r\nline4");
  EXPECT_EQ(ScreenLine(1), "top");  // outside the window: untouched
  EXPECT_EQ(ScreenLine(3), "          ab");
  EXPECT_EQ(ScreenLine(4), "          line3");
  EXPECT_EQ(ScreenLine(5), "          line4");
  EXPECT_EQ(platform::ReadCell(11, 5).attribute, 0x1E);
  EXPECT_EQ(platform::ReadCell(20, 5).attribute, 0x1E);  // the scrolled-in row has the attribute
  EXPECT_EQ(platform::ReadCell(21, 5).attribute, 0x07);
}

// Screen row r filled from column 1 to 79 with a letter of its own, so that a cell shows
// which row it came from; column 80 stays blank (a write there would wrap).
char RowLetter(int row) {
  return static_cast<char>(row <= 26 ? 'A' + row - 1 : 'a' + row - 27);
}

void LetterRows() {
  const uint8_t rows = platform::ScreenRows();
  platform::SetWindow(1, 1, 80, rows);
  for (uint8_t row = 1; row <= rows; ++row) {
    platform::GotoXY(1, row);
    Write(std::string(79, RowLetter(row)));
  }
}

// A line feed on the window's bottom row moves the window's rows up by one, the rows and
// columns outside it untouched, and brings in a row of blanks in the current attribute.
TEST_F(TextScreen, ScrollingMovesOnlyTheWindowsRows) {
  struct Case {
    bool smallFont;
    uint8_t left, top, right, bottom;
  };
  const Case cases[] = {
      {false, 1, 3, 80, 25},   // below the status bar
      {false, 1, 1, 80, 25},   // the whole screen
      {true, 1, 1, 80, 50},    // the 50-row screen
      {false, 1, 25, 80, 25},  // one row: only the blank row comes in
      {false, 1, 1, 80, 1},
      {false, 3, 24, 78, 25},  // narrower than the screen, on its last two rows
      {true, 2, 1, 79, 50},
      {false, 2, 10, 10, 12},  // nine columns: the blank row is one block of eight and one more
  };
  for (const Case& c : cases) {
    platform::SetVideoMode(3, c.smallFont);
    platform::SetTextAttr(0x07);
    LetterRows();
    platform::SetWindow(c.left, c.top, c.right, c.bottom);
    platform::GotoXY(1, c.bottom - c.top + 1);
    platform::SetTextAttr(0x1E);
    Write("\n");
    const std::string where = std::to_string(c.left) + "," + std::to_string(c.top) + " to " +
                              std::to_string(c.right) + "," + std::to_string(c.bottom);
    for (int row = 1; row <= platform::ScreenRows(); ++row) {
      std::string expected(79, RowLetter(row));
      expected += ' ';
      if (row >= c.top && row <= c.bottom) {
        for (int column = c.left; column <= c.right; ++column) {
          expected[column - 1] = row == c.bottom || column == 80 ? ' ' : RowLetter(row + 1);
        }
      }
      expected.erase(expected.find_last_not_of(' ') + 1);
      EXPECT_EQ(ScreenLine(row), expected) << where << ", row " << row;
    }
    EXPECT_EQ(platform::ReadCell(c.left, c.bottom).attribute, 0x1E) << where;
    EXPECT_EQ(platform::ReadCell(c.right, c.bottom).attribute, 0x1E) << where;
    if (c.left > 1) {
      EXPECT_EQ(platform::ReadCell(c.left - 1, c.bottom).attribute, 0x07) << where;
    }
    if (c.top > 1) {
      EXPECT_EQ(platform::ReadCell(c.left, c.top - 1).attribute, 0x07) << where;
    }
    EXPECT_EQ(platform::host::CursorRow(), c.bottom) << where;
  }
}

TEST_F(TextScreen, GotoOutsideTheWindowLeavesTheCursor) {
  platform::SetWindow(1, 3, 80, 25);
  platform::GotoXY(5, 2);
  EXPECT_EQ(platform::WhereX(), 5);
  EXPECT_EQ(platform::WhereY(), 2);
  platform::GotoXY(81, 1);
  platform::GotoXY(1, 24);
  EXPECT_EQ(platform::WhereX(), 5);
  EXPECT_EQ(platform::WhereY(), 2);
  EXPECT_EQ(platform::host::CursorRow(), 4);
  // Impossible windows are ignored; one column or one row is a window.
  const struct {
    uint8_t left, top, right, bottom;
    bool taken;
  } windows[] = {
      {10, 10, 5, 5, false}, {0, 1, 80, 25, false}, {1, 0, 80, 25, false}, {1, 1, 81, 25, false},
      {1, 1, 80, 26, false}, {7, 1, 7, 25, true},   {1, 9, 80, 9, true},
  };
  for (const auto& w : windows) {
    platform::SetWindow(1, 3, 80, 25);
    platform::SetWindow(w.left, w.top, w.right, w.bottom);
    const platform::TextWindow now = platform::GetWindow();
    const bool taken =
        now.left == w.left && now.top == w.top && now.right == w.right && now.bottom == w.bottom;
    EXPECT_EQ(taken, w.taken) << int{w.left} << "," << int{w.top} << " to " << int{w.right} << ","
                              << int{w.bottom};
    if (!w.taken) {
      EXPECT_EQ(now.top, 3);
    }
  }
}

TEST_F(TextScreen, ClearWindowAndClearToLineEnd) {
  Write("abcdefgh\r\nsecond");
  platform::GotoXY(3, 1);
  platform::SetTextAttr(0x47);
  platform::ClearToLineEnd();
  EXPECT_EQ(ScreenLine(1), "ab");
  EXPECT_EQ(platform::ReadCell(80, 1).attribute, 0x47);
  EXPECT_EQ(platform::ReadCell(2, 1).attribute, 0x07);
  EXPECT_EQ(ScreenLine(2), "second");  // the blanks end with the row
  EXPECT_EQ(platform::ReadCell(1, 2).attribute, 0x07);
  platform::SetWindow(1, 2, 80, 25);
  platform::ClearWindow();
  EXPECT_EQ(ScreenLine(1), "ab");
  EXPECT_EQ(ScreenLine(2), "");
  EXPECT_EQ(platform::ReadCell(1, 25).attribute, 0x47);
  EXPECT_EQ(platform::host::CursorRow(), 2);
}

TEST_F(TextScreen, VideoModeWithTheSmallFontHasFiftyRows) {
  platform::SetVideoMode(3, true);
  EXPECT_EQ(platform::ScreenRows(), 50);
  EXPECT_EQ(platform::GetWindow().bottom, 50);
  platform::SetVideoMode(3, false);
  EXPECT_EQ(platform::ScreenRows(), 25);
  platform::SetCursorShape(0x20, 0);
  EXPECT_FALSE(platform::host::CursorVisible());
  platform::SetCursorShape(6, 7);
  EXPECT_TRUE(platform::host::CursorVisible());
}

}  // namespace
