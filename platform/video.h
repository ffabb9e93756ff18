// The local text screen (the video BIOS and direct video memory): character and attribute
// cells, 80 columns by 25, 43 or 50 rows, a text window with a cursor and a current
// attribute, and teletype writes. Coordinates are 1-based, column first.
#pragma once

#include <cstdint>

namespace platform {

struct TextWindow {
  uint8_t left, top, right, bottom;  // absolute screen coordinates, inclusive
};

uint8_t ScreenColumns();  // 80
uint8_t ScreenRows();     // 25, 43 or 50

void SetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
TextWindow GetWindow();

// Cursor relative to the window. GotoXY outside the window leaves the cursor where it is.
uint8_t WhereX();
uint8_t WhereY();
void GotoXY(uint8_t column, uint8_t row);

uint8_t GetTextAttr();
void SetTextAttr(uint8_t attribute);

void ClearWindow();     // with the current attribute; cursor to the window's top-left
void ClearToLineEnd();  // from the cursor to the window's right edge
// Teletype write at the cursor with the current attribute: CR to column 1, LF down a row
// (scrolling the window at its bottom), BS one column left, every other code as its glyph;
// wraps at the window's right edge.
void WriteChar(uint8_t ch);

// Direct video memory writes (true) or the video BIOS (false); the screen looks the same.
void SetDirectVideo(bool direct);

// Video BIOS services.
uint8_t GetVideoMode();  // INT 10h AH=0Fh: 3 colour text, 7 monochrome
// INT 10h AH=00h, and AX=1112h for the 8x8 font (43 rows on EGA, 50 on VGA). Clears the
// screen; the window becomes the whole screen.
void SetVideoMode(uint8_t mode, bool font8x8);
void SetCursorPosition(uint8_t column, uint8_t row);  // INT 10h AH=02h, whole screen
void SetCursorShape(uint8_t start, uint8_t end);      // INT 10h AH=01h; start bit 5 hides

struct ScreenCell {
  uint8_t ch, attribute;
};
ScreenCell ReadCell(uint8_t column, uint8_t row);  // whole-screen coordinates

// The PC speaker.
void Sound(uint16_t hertz);
void NoSound();

}  // namespace platform
