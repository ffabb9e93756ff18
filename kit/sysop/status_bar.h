// The sysop's status bar: two lines on screen rows 1 and 2 of the local screen, never sent
// to the caller. While it is shown the text window that mirrors the door's output starts at
// row 3. Pages 1-4 describe the caller, 5-8 list the hot keys, 9 is the about page.
#pragma once

#include <cstdint>
#include <string>

namespace vaskor {

extern bool BarOn;                  // the bar is shown and the window starts at row 3
extern uint8_t BarPage;             // the page drawn last, 1-9; 0 until one is drawn
extern uint8_t BarTextColour;       // plain bar text
extern uint8_t BarHighlightColour;  // text between carets
extern uint8_t BarBackground;       // only its low three bits count
extern bool BarHighlightState;      // the caret rule's state, kept across lines and pages

// Pages 1-9 draw that page, 10 removes the bar, anything else is ignored.
void ShowBarPage(uint8_t page);
// Draws the two lines with the caret rule and turns the bar on.
void DrawBarLines(const std::string& line1, const std::string& line2);
void RemoveBar();
// Writes text at an absolute bar position (row 1 or 2, column 1-80) without the caret rule.
void WriteBarCell(uint8_t colour, uint8_t background, uint8_t column, uint8_t row,
                  const std::string& text);
// The window-relative cursor and the text attribute, remembered and put back.
void SaveCursorState();
void RestoreCursorState();
// The bar, its colours, its counter cells and the remembered cursor as the program loaded
// them (for tests that start clean).
void ResetStatusBar();

}  // namespace vaskor
