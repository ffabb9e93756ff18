// Erasing on the local console: ED (erase in display) and EL (erase in line). Regions are
// measured on the fixed 80x25 screen and erased row by row; the cursor stays where it was.
#include "kit/console/emulator_state.h"
#include "platform/video.h"

namespace vaskor::emulator {

namespace {

void EraseColumns(uint8_t from, uint8_t to, uint8_t row) {
  platform::GotoXY(from, row);
  if (to == kScreenWidth) {
    platform::ClearToLineEnd();
    return;
  }
  for (int32_t i = from; i <= to; ++i) platform::WriteChar(' ');
}

// Erases (a, b) through (c, d) in reading order; the cursor stays where it was.
void EraseRegion(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  uint8_t x = platform::WhereX(), y = platform::WhereY();
  if (b >= d) {
    // One row; also a cursor below the fixed 25 rows on a taller screen, where the end of
    // the region would lie before its start: then only the rest of the cursor's row goes.
    if (b > d) c = kScreenWidth;
    EraseColumns(a, c, b);
  } else {
    EraseColumns(a, kScreenWidth, b);
    for (uint8_t row = b + 1; row < d; ++row) EraseColumns(1, kScreenWidth, row);
    EraseColumns(1, c, d);
  }
  platform::GotoXY(x, y);
}

}  // namespace

void EraseInDisplay(int16_t mode) {
  uint8_t x = platform::WhereX(), y = platform::WhereY();
  switch (mode) {
    case 0:
      EraseRegion(x, y, kScreenWidth, kScreenHeight);
      break;
    case 1:
      EraseRegion(1, 1, x, y);
      break;
    case 2:
      platform::ClearWindow();
      break;
    default:
      break;
  }
}

// Modes 1 and 2 erase a region of the one row, so the cursor stays as for ED.
void EraseInLine(int16_t mode) {
  uint8_t x = platform::WhereX(), y = platform::WhereY();
  switch (mode) {
    case 0:
      platform::ClearToLineEnd();
      break;
    case 1:
      EraseRegion(1, y, x, y);
      break;
    case 2:
      EraseRegion(1, y, kScreenWidth, y);
      break;
    default:
      break;
  }
}

}  // namespace vaskor::emulator
