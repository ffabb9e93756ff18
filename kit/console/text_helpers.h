// Small services of the local console shared by the kit: number and text formatting,
// times and dates, a file-existence test, the Shift keys, and the video-BIOS cursor.
#pragma once

#include <cstdint>
#include <string>

namespace vaskor {

// True when the name is an existing file (not a directory or a volume label).
bool FileExists(const std::string& name);
// Decimal value with leading spaces and a sign allowed; 0 for anything else.
int16_t TextToNumber(const std::string& text);
// Decimal text right-aligned with spaces to at least width characters.
std::string NumberText(int32_t value, uint8_t width);
// Exactly width characters: the text cut or filled on the right.
std::string PadRight(const std::string& text, uint8_t width, char fill);
// Exactly width characters: the text centred, or its middle when it is wider.
std::string CentreText(const std::string& text, uint8_t width, char fill);
// The first n characters.
std::string LeftText(const std::string& text, uint8_t n);
// Letters a..z upper-cased.
std::string UpperCase(const std::string& text);
// The time of day, 24-hour clock: "9:05:07".
std::string TimeText(char format);
// The date: "L" gives "Saturday December 21, 1996", "M" gives "Sat 1996-12-21".
std::string DateText(char format);
// True while either Shift key is held.
bool ShiftKeyDown();
// Cursor placement on the whole screen, 1-based, outside the console window.
void SetCursorPosition(uint8_t column, uint8_t row);
// "B" block, "H" half block, "U" underline, "N" hidden; other letters change nothing.
void SetCursorShape(char letter);
void HideCursor();
void RestoreCursorShape();
// The remembered shape back to "U" (for tests that start clean).
void ResetCursorShape();

}  // namespace vaskor
