// The cursor through the video BIOS: its place on the whole screen (outside the console
// window, for the status bar) and its shape, with the last visible shape remembered.
#include "kit/console/text_helpers.h"
#include "platform/video.h"

namespace vaskor {

namespace {

constexpr uint8_t kHiddenStart = 0x20;  // bit 5 of the start line switches the cursor off
constexpr char kUnderline = 'U';

char remembered_shape = kUnderline;

}  // namespace

void SetCursorPosition(uint8_t column, uint8_t row) {
  platform::SetCursorPosition(column, row);
}

void SetCursorShape(char letter) {
  char s = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  switch (s) {
    case 'B':
      platform::SetCursorShape(0, 7);
      break;
    case 'H':
      platform::SetCursorShape(4, 7);
      break;
    case 'U':
      platform::SetCursorShape(6, 7);
      break;
    case 'N':
      platform::SetCursorShape(kHiddenStart, 0);
      return;
    default:
      return;
  }
  remembered_shape = s;
}

void HideCursor() {
  SetCursorShape('N');
}

void RestoreCursorShape() {
  SetCursorShape(remembered_shape);
}

void ResetCursorShape() {
  remembered_shape = kUnderline;
}

}  // namespace vaskor
