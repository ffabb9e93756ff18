// Inside the status bar: where its cells are, the flag marker and its colours, and the
// pieces the page builders and the hot keys share. Not for use outside kit/sysop.
#pragma once

#include <cstdint>
#include <string>

namespace vaskor {

inline constexpr uint8_t kBarColumns = 80;
inline constexpr char kFlagMarker = 4;  // the diamond of the PC character set
inline constexpr uint8_t kBlink = 128;
inline constexpr uint8_t kVipSetColour = 10 + kBlink;   // light green, blinking
inline constexpr uint8_t kFlagSetColour = 12 + kBlink;  // light red, blinking

// A cell of a page that a hot key draws again alone: where the page's text put it and how
// many columns it took there. The page builders note each one as they write its text, so the
// cell moves with the text (a wider number pushes the rest of its line right).
struct BarCell {
  uint8_t column = 0, row = 0, width = 0;
};
// The cells of the pages as last built: the flag boxes of pages 1 and 2, and the level and
// minutes of page 2, whose numbers take three columns or more. A refresh blanks what a shorter
// value leaves of a cell.
struct BarCells {
  BarCell vip, chat;                 // page 1
  BarCell killUser, level, minutes;  // page 2
};
extern BarCells PageCells;
inline constexpr uint8_t kCounterCellWidth = 3;

inline constexpr uint8_t kCallerPage = 1, kCountersPage = 2, kAboutPage = 9, kNoBarPage = 10;

// Builds page 1-9 and draws it with its flag boxes.
void DrawBarPage(uint8_t page);
// The two lines of a page, without drawing them; building the counters page notes its
// cells' spans.
struct BarLines {
  std::string line1, line2;
};
BarLines BarPageLines(uint8_t page);

// A flag box: the marker in setColour when the flag is set, else a plain space.
void DrawFlagBox(const BarCell& box, bool set, uint8_t setColour);

// The local text attribute's foreground (0-15, +128 blinking) and background (low three
// bits), each leaving the other part alone.
void SetTextForeground(uint8_t colour);
void SetTextBackground(uint8_t colour);

}  // namespace vaskor
