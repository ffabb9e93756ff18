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

struct BarCellPosition {
  uint8_t column, row;
};
inline constexpr BarCellPosition kVipBox{78, 1};       // page 1
inline constexpr BarCellPosition kChatBox{78, 2};      // page 1
inline constexpr BarCellPosition kKillUserBox{62, 2};  // page 2
inline constexpr BarCellPosition kLevelCell{7, 1};     // page 2, three wide
inline constexpr BarCellPosition kMinutesCell{7, 2};   // page 2, three wide
inline constexpr uint8_t kCounterCellWidth = 3;
// How many columns the level and minutes cells take on the counters page as shown: three,
// or more where a wider number pushed the rest of its line right. A refresh blanks what a
// shorter value leaves of them.
struct CounterCellSpans {
  uint8_t level = kCounterCellWidth, minutes = kCounterCellWidth;
};
extern CounterCellSpans CounterSpans;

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
void DrawFlagBox(BarCellPosition box, bool set, uint8_t setColour);

// The local text attribute's foreground (0-15, +128 blinking) and background (low three
// bits), each leaving the other part alone.
void SetTextForeground(uint8_t colour);
void SetTextBackground(uint8_t colour);

}  // namespace vaskor
