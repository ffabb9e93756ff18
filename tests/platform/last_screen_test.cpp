// The last screen as the terminal's main screen keeps it: the rows that show anything, as
// plain UTF-8 text.
#include "platform/linux/terminal/last_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::host::kLastScreenBytes;
using platform::host::LastScreenText;
using platform::host::TextScreen;

void Put(TextScreen& screen, int row, int column, const std::string& text, uint8_t attribute) {
  for (char ch : text) screen.cells[row - 1][column++ - 1] = {static_cast<uint8_t>(ch), attribute};
}

std::string Text(const TextScreen& screen) {
  std::string out(kLastScreenBytes, '\0');
  out.resize(LastScreenText(screen, out.data()));
  return out;
}

TEST(LastScreen, KeepsTheRowsFromTheFirstToTheLastThatShowAnything) {
  TextScreen screen{};
  EXPECT_EQ(Text(screen), "");  // NULs: a blank screen leaves nothing
  Put(screen, 3, 1, "Your time limit has expired.   ", 0x07);
  Put(screen, 5, 5, "Bye", 0x1F);
  Put(screen, 6, 1, std::string(80, ' '), 0x70);  // coloured, but blank
  Put(screen, 7, 79, "\xFF\xFF", 0x07);
  EXPECT_EQ(Text(screen), "Your time limit has expired.\r\n\r\n    Bye\r\n");
}

TEST(LastScreen, ShowsCodePage437GlyphsAsUtf8) {
  TextScreen screen{};
  Put(screen, 1, 1, "\xC9\xCD\xBB caf\x82 \x01", 0x07);
  screen.cells[0][1].ch = 0;  // shows as a blank inside the row
  EXPECT_EQ(Text(screen), "\u2554 \u2557 caf\u00e9 \u263a\r\n");
}

TEST(LastScreen, AFullTallScreenOfWideGlyphsFillsItsRoomExactly) {
  TextScreen screen{};
  screen.rows = platform::host::kMaxScreenRows;
  for (int row = 1; row <= screen.rows; ++row) Put(screen, row, 1, std::string(80, '\xDB'), 7);
  EXPECT_EQ(Text(screen).size(), kLastScreenBytes);
  screen.rows = 25;  // rows past the mode's last are not shown
  EXPECT_EQ(Text(screen).size(), kLastScreenBytes / 2);
}

}  // namespace
