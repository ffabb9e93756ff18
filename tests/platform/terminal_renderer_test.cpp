// The terminal renderer sends only what changed, and clips to a smaller terminal.
#include "platform/linux/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::host::TerminalRenderer;
using platform::host::TextScreen;

// Every cell holds the same blank, so the cells a test sets afterwards are the only ones that
// differ.
TextScreen BlankScreen() {
  TextScreen screen;
  for (auto& row : screen.cells) {
    for (auto& cell : row) cell = platform::ScreenCell{' ', 0x07};
  }
  return screen;
}

TEST(TerminalRenderer, RedrawsOnlyTheChangedCells) {
  // The same renderer serves all three calls, because what it sends depends on what it drew
  // before. Only the first call clears the terminal.
  TextScreen screen = BlankScreen();
  TerminalRenderer renderer;
  std::string first;
  renderer.Render(screen, 25, 80, first);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);

  // Indexes count from 0 and terminal positions from 1. In 0x1E the low digit is bright yellow,
  // 93, and the high digit blue, 44; character 0xC4 goes out as three UTF-8 bytes.
  screen.cells[4][9] = platform::ScreenCell{0xC4, 0x1E};  // row 5, column 10
  std::string second;
  renderer.Render(screen, 25, 80, second);
  EXPECT_EQ(second.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(second.find("\x1b[5;10H\x1b[0;93;44m\xe2\x94\x80"), std::string::npos) << second;
  // The expected piece is 20 bytes; the limit leaves room for a little more but not for a redraw
  // of 2000 cells.
  EXPECT_LT(second.size(), 60u);

  std::string third;
  renderer.Render(screen, 25, 80, third);
  EXPECT_EQ(third.find("\xe2\x94\x80"), std::string::npos);  // nothing new to draw
}

TEST(TerminalRenderer, ASmallTerminalGetsTheTopLeftPart) {
  TextScreen screen = BlankScreen();
  screen.cells[0][0] = platform::ScreenCell{'A', 0x07};
  screen.cells[0][50] = platform::ScreenCell{'B', 0x07};
  screen.cells[20][0] = platform::ScreenCell{'C', 0x07};
  TerminalRenderer renderer;
  std::string out;
  // With 10 rows and 40 columns, "B" in column 51 and "C" in row 21 fall outside.
  renderer.Render(screen, 10, 40, out);
  EXPECT_NE(out.find('A'), std::string::npos);
  EXPECT_EQ(out.find('B'), std::string::npos);
  EXPECT_EQ(out.find('C'), std::string::npos);
  EXPECT_EQ(out.find("\x1b[11;"), std::string::npos);
}

// The low four bits are the foreground, the next three the background, and the top bit is blink.
// Red and blue swap bits between the two systems, so background 1 becomes 44 and background 4
// becomes 41.
TEST(TerminalRenderer, AttributesBecomeSgr) {
  EXPECT_EQ(platform::host::AttributeSgr(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(platform::host::AttributeSgr(0x1F), "\x1b[0;97;44m");
  EXPECT_EQ(platform::host::AttributeSgr(0xCE), "\x1b[0;93;41;5m");  // blink, yellow on red
  EXPECT_EQ(platform::host::AttributeSgr(0x70), "\x1b[0;30;47m");
}

}  // namespace
