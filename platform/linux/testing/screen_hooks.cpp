// Test hooks that read the local screen back as text.
#include <string>

#include "platform/linux/testing/test_hooks.h"
#include "platform/linux/machine/text_screen.h"

namespace platform::host {

// Rows count from 1, cells from 0; a row off the screen gives "". Both spaces and zero bytes count
// as blank at the end, but stay inside the text.
std::string ScreenLine(uint8_t row) {
  const TextScreen& screen = Screen();
  if (row < 1 || row > screen.rows) return "";
  std::string line;
  for (const ScreenCell& cell : screen.cells[row - 1]) line += static_cast<char>(cell.ch);
  while (!line.empty() && (line.back() == ' ' || line.back() == 0)) line.pop_back();
  return line;
}

// Blank rows between filled ones stay as empty lines, so text in rows 1 and 3 gives "a\n\nb" and
// row positions can be checked.
std::string ScreenText() {
  std::string text;
  for (uint8_t row = 1; row <= Screen().rows; ++row) {
    if (row > 1) text += '\n';
    text += ScreenLine(row);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

uint8_t ScreenAttribute(uint8_t column, uint8_t row) {
  return ReadCell(column, row).attribute;
}
uint8_t CursorColumn() {
  return Screen().cursorColumn;
}
uint8_t CursorRow() {
  return Screen().cursorRow;
}
bool CursorVisible() {
  return CursorShown(Screen());
}

}  // namespace platform::host
