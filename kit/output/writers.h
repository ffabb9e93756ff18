// The writers: one text to the local screen and the caller, after the carrier test and the
// expansion of pipe, macro and colour codes; the fixed ANSI sequences built on them; and
// the operations that throw away pending input and output.
#pragma once

#include <cstdint>
#include <string>

namespace vaskor {

void WriteText(const std::string& text);
// As WriteText, with CR LF appended after the expansion.
void WriteLine(const std::string& text);
void NewLine();
void ClearScreen();
void SaveCursor();
void RestoreCursor();
void MoveCursor(uint8_t column, uint8_t row);
// Colours through pipe codes; foreground 0..15 (20..35 blinking), background 0..7.
void SetColour(uint8_t foreground, uint8_t background);
// Colour attribute 0..15 or 128..143.
void SetForeground(uint8_t attribute);
void SetBackground(uint8_t colour);
// Decimal with a leading "0" for one digit: 7 gives "07", 100 gives "100".
std::string TwoDigits(uint16_t n);
void DiscardOutput();
void DiscardInput();
void DiscardBuffers();

}  // namespace vaskor
