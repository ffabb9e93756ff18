// What a complete control sequence does to the local console: cursor position (CUP, HVP,
// CUU, CUD, CUF, CUB), erasing (ED, EL, in emulator_erase.cpp), rendition (SGR, in
// sgr.cpp), save and restore. Final characters not listed are shown as the text of the
// sequence.
#include "kit/console/control_characters.h"
#include "kit/console/emulator.h"
#include "kit/console/emulator_state.h"
#include "platform/video.h"

namespace vaskor::emulator {

namespace {

// The decimal value of a parameter text; nothing when it is empty or above 32767.
bool ParseParameter(const ParameterText& text, int16_t& value) {
  if (text.length == 0) return false;
  int32_t v = 0;
  for (uint8_t i = 0; i < text.length; ++i) v = v * 10 + (text.digits[i] - '0');
  if (v > 32767) return false;
  value = static_cast<int16_t>(v);
  return true;
}

void ReadParameters() {
  for (uint8_t i = 0; i < kMaxParameters; ++i) {
    if (!ParseParameter(state.text[i], state.value[i])) {
      state.value[i] = 1;
      state.missing[i] = true;
    }
  }
}

// The console ignores a place outside its window; so does this, rather than trusting the
// place to be clipped.
void PlaceCursor(uint8_t column, uint8_t row) {
  platform::TextWindow w = platform::GetWindow();
  if (column < 1 || row < 1) return;
  if (column > w.right - w.left + 1 || row > w.bottom - w.top + 1) return;
  platform::GotoXY(column, row);
}

// Column and row below 1 become 1, then wrap at a byte: a large move does nothing rather
// than stopping at the edge.
void MoveTo(int32_t column, int32_t row) {
  if (column < 1) column = 1;
  if (row < 1) row = 1;
  PlaceCursor(static_cast<uint8_t>(column & 0xFF), static_cast<uint8_t>(row & 0xFF));
}

void ShowAsText() {
  for (uint8_t i = 0; i < state.pendingCount; ++i) {
    uint8_t ch = state.pending[i];
    if (ch == kFf) {
      platform::ClearWindow();
    } else if (ch == kBel) {
      LocalBeep();
    } else {
      platform::WriteChar(ch);
    }
  }
}

}  // namespace

void RunSequence(uint8_t f) {
  ReadParameters();
  int16_t& p1 = state.value[0];
  int16_t p2 = state.value[1];
  if ((f == 'J' || f == 'K') && state.missing[0]) p1 = 2;
  if (f >= 'A' && f <= 'D' && p1 == 0) p1 = 1;
  int32_t x = platform::WhereX(), y = platform::WhereY();
  switch (f) {
    case 'H':  // CUP - cursor position
    case 'f':  // HVP - horizontal and vertical position
      MoveTo(p2, p1);
      break;
    case 'A':  // CUU - cursor up
      MoveTo(x, y - p1);
      break;
    case 'B':  // CUD - cursor down
      MoveTo(x, y + p1);
      break;
    case 'C':  // CUF - cursor forward
      MoveTo(x + p1, y);
      break;
    case 'D':  // CUB - cursor backward
      MoveTo(x - p1, y);
      break;
    case 'J':  // ED - erase in display
      EraseInDisplay(p1);
      break;
    case 'K':  // EL - erase in line
      EraseInLine(p1);
      break;
    case 'm':  // SGR - select graphic rendition
      for (uint8_t i = 0; i < state.parameterCount; ++i) ApplyRendition(state.value[i]);
      break;
    case 's':  // save cursor position
      state.savedColumn = static_cast<uint8_t>(x);
      state.savedRow = static_cast<uint8_t>(y);
      break;
    case 'u':  // restore cursor position
      PlaceCursor(state.savedColumn, state.savedRow);
      break;
    case 'h':  // SM - set mode: recognised, not carried out
    case 'l':  // RM - reset mode: recognised, not carried out
      break;
    default:
      ShowAsText();
      break;
  }
}

}  // namespace vaskor::emulator
