// Drawing the status bar: the caret rule, the two bar lines, single cells, and moving the
// text window below the bar and back without moving the cursor on the screen.
#include "kit/sysop/status_bar.h"

#include "kit/console/text_helpers.h"
#include "kit/core/settings.h"
#include "kit/sysop/bar_layout.h"
#include "platform/video.h"

namespace vaskor {

bool BarOn = false;
uint8_t BarPage = 0;
uint8_t BarTextColour = 0;
uint8_t BarHighlightColour = 4;
uint8_t BarBackground = 15;
bool BarHighlightState = false;

namespace {

constexpr uint8_t kBarRows = 2;
constexpr uint8_t kMonoBackground = 7;

struct CursorState {
  uint8_t column = 1, row = 1, attribute = 7;
};
CursorState saved;

// The caret rule: "^" is not shown, it swaps plain and highlighted text. Text that would
// pass column 80 is dropped so that a long field never spills into the text window; the
// carets in it still count. The rest of the row takes the current colours.
void WriteBarLine(const std::string& text) {
  uint8_t column = 1;
  for (char ch : text) {
    if (ch == '^') {
      SetTextForeground(BarHighlightState ? BarTextColour : BarHighlightColour);
      BarHighlightState = !BarHighlightState;
    } else if (column <= kBarColumns) {
      platform::WriteChar(static_cast<uint8_t>(ch));
      ++column;
    }
  }
  // A full row has already moved the cursor off it.
  if (column <= kBarColumns) platform::ClearToLineEnd();
}

// Text at the cursor as it is, cut at the right edge of the bar.
void WriteCellText(uint8_t column, const std::string& text) {
  for (char ch : text) {
    if (column > kBarColumns) break;
    platform::WriteChar(static_cast<uint8_t>(ch));
    ++column;
  }
}

// A monochrome adapter knows only normal, bright and blinking on black, or black on white.
void AdaptToMonochrome(uint8_t& colour, uint8_t& background) {
  if (background == kMonoBackground) {
    colour = colour > kBlink ? kBlink : 0;
    return;
  }
  background = 0;
  if (colour <= 6) {
    colour = 7;
  } else if (colour >= 8 && colour <= 14) {
    colour = 15;
  } else if (colour >= kBlink && colour <= kBlink + 6) {
    colour = kBlink + 7;
  } else if (colour >= kBlink + 8 && colour <= kBlink + 14) {
    colour = kBlink + 15;
  }
}

}  // namespace

void SetTextForeground(uint8_t colour) {
  uint8_t foreground = (colour & 0x0F) | (colour > 15 ? kBlink : 0);
  platform::SetTextAttr((platform::GetTextAttr() & 0x70) | foreground);
}

void SetTextBackground(uint8_t colour) {
  platform::SetTextAttr((platform::GetTextAttr() & 0x8F) | ((colour & 0x07) << 4));
}

void SaveCursorState() {
  saved.column = platform::WhereX();
  saved.row = platform::WhereY();
  saved.attribute = platform::GetTextAttr();
}

void RestoreCursorState() {
  platform::GotoXY(saved.column, saved.row);
  platform::SetTextAttr(saved.attribute);
}

void DrawBarLines(const std::string& line1, const std::string& line2) {
  SaveCursorState();
  HideCursor();
  SetTextForeground(BarTextColour);
  SetTextBackground(BarBackground);
  SetCursorPosition(1, 1);
  WriteBarLine(line1);
  SetCursorPosition(1, 2);
  WriteBarLine(line2);
  if (!BarOn) {
    platform::SetWindow(1, kBarRows + 1, kBarColumns, platform::GetWindow().bottom);
    // Same screen row in the narrower window; a cursor that sat on the bar's rows goes to
    // the window's top row.
    saved.row = saved.row > kBarRows ? saved.row - kBarRows : 1;
    BarOn = true;
  }
  RestoreCursorState();
  RestoreCursorShape();
}

void RemoveBar() {
  if (!BarOn) return;
  SaveCursorState();
  HideCursor();
  platform::SetWindow(1, 1, kBarColumns, platform::GetWindow().bottom);
  // The application's colour, not the bar's, fills the freed rows.
  for (uint8_t row = 1; row <= kBarRows; ++row) {
    platform::GotoXY(1, row);
    platform::ClearToLineEnd();
  }
  saved.row += kBarRows;
  BarOn = false;
  RestoreCursorState();
  RestoreCursorShape();
}

void WriteBarCell(uint8_t colour, uint8_t background, uint8_t column, uint8_t row,
                  const std::string& text) {
  if (row < 1 || row > kBarRows || column < 1 || column > kBarColumns) return;
  if (MonoDisplay) AdaptToMonochrome(colour, background);
  SaveCursorState();
  HideCursor();
  SetTextForeground(colour);
  SetTextBackground(background);
  SetCursorPosition(column, row);
  WriteCellText(column, text);
  RestoreCursorState();
  RestoreCursorShape();
}

void DrawFlagBox(const BarCell& box, bool set, uint8_t setColour) {
  if (set) {
    WriteBarCell(setColour, BarBackground, box.column, box.row, std::string(1, kFlagMarker));
  } else {
    WriteBarCell(BarTextColour, BarBackground, box.column, box.row, " ");
  }
}

void ResetStatusBar() {
  BarOn = false;
  BarPage = 0;
  BarTextColour = 0;
  BarHighlightColour = 4;
  BarBackground = 15;
  BarHighlightState = false;
  saved = CursorState{};
  PageCells = BarCells{};
}

void ShowBarPage(uint8_t page) {
  if (page >= 1 && page <= kAboutPage) {
    DrawBarPage(page);
  } else if (page == kNoBarPage) {
    RemoveBar();
  }
}

}  // namespace vaskor
