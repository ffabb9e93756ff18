// The local text screen: 80 columns by 25 (or 50) rows of character and attribute cells, a
// window with its cursor and attribute, and the teletype writes of the video BIOS.
#include "platform/linux/machine/text_screen.h"

#include <cstddef>
#include <cstring>

#include "platform/linux/runtime/host_events.h"
#include "platform/linux/runtime/power_on.h"

namespace platform {
namespace {

constexpr uint8_t kCursorHidden = 0x20;  // bit 5 of the start scan line
constexpr uint8_t kCarriageReturn = 0x0D, kLineFeed = 0x0A, kBackspace = 0x08;

host::TextScreen BlankScreen() {
  host::TextScreen initial;
  for (auto& row : initial.cells) {
    for (auto& cell : row) cell = ScreenCell{' ', host::kBlankAttribute};
  }
  return initial;
}

host::TextScreen screen = BlankScreen();

// A program that writes without ever waiting still shows its screen every few milliseconds.
void Changed() {
  ++screen.changes;
  host::NoteActivity();
}

// Blanks eight cells at a time: a screen file that scrolls blanks a whole row once a line.
void FillRow(uint8_t row, uint8_t from, uint8_t to, uint8_t attribute) {
  if (from > to) return;
  const ScreenCell blank{' ', attribute};
  uint16_t one = 0;
  std::memcpy(&one, &blank, sizeof one);
  const uint64_t four = one * uint64_t{0x0001'0001'0001'0001};  // whatever the byte order
  const uint64_t eight[2] = {four, four};
  ScreenCell* cell = &screen.cells[row - 1][from - 1];
  std::size_t count = std::size_t{to} - from + 1;
  for (; count >= 8; count -= 8, cell += 8) std::memcpy(cell, eight, sizeof eight);
  for (; count > 0; --count) *cell++ = blank;
}

// A screen file that scrolls comes here once a line: the window's rows move as one block
// (a block for each row when the window is narrower than the screen), not cell by cell.
void ScrollWindowUp() {
  const TextWindow& w = screen.window;
  if (w.bottom > w.top) {  // a window of one row only gets its blank row
    const std::size_t width = w.right - w.left + 1;
    if (width == host::kScreenColumns) {
      // Whole screen rows lie end to end: one move for the window.
      std::memmove(screen.cells[w.top - 1], screen.cells[w.top],
                   (w.bottom - w.top) * sizeof screen.cells[0]);
    } else {
      for (int row = w.top; row < w.bottom; ++row) {
        std::memmove(&screen.cells[row - 1][w.left - 1], &screen.cells[row][w.left - 1],
                     width * sizeof(ScreenCell));
      }
    }
  }
  FillRow(w.bottom, w.left, w.right, screen.attribute);
}

void LineDown() {
  if (screen.cursorRow < screen.window.bottom) {
    ++screen.cursorRow;
  } else {
    ScrollWindowUp();
  }
}

}  // namespace

namespace host {
const TextScreen& Screen() {
  return screen;
}
bool CursorShown(const TextScreen& s) {
  return (s.cursorStart & kCursorHidden) == 0;
}
void ResetTextScreen() {
  screen = BlankScreen();
}
const PowerOnReset resetTextScreen_at_power_on{ResetStage::kMachine, &ResetTextScreen};
}  // namespace host

uint8_t ScreenColumns() {
  return host::kScreenColumns;
}
uint8_t ScreenRows() {
  return screen.rows;
}

// An impossible window is ignored; a valid one gets the cursor at its top-left corner.
void SetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (left < 1 || top < 1 || left > right || top > bottom || right > host::kScreenColumns ||
      bottom > screen.rows) {
    return;
  }
  screen.window = TextWindow{left, top, right, bottom};
  screen.cursorColumn = left;
  screen.cursorRow = top;
  Changed();
}

TextWindow GetWindow() {
  return screen.window;
}

uint8_t WhereX() {
  return screen.cursorColumn - screen.window.left + 1;
}
uint8_t WhereY() {
  return screen.cursorRow - screen.window.top + 1;
}

void GotoXY(uint8_t column, uint8_t row) {
  const TextWindow& w = screen.window;
  if (column < 1 || row < 1 || column > w.right - w.left + 1 || row > w.bottom - w.top + 1) {
    return;
  }
  screen.cursorColumn = w.left + column - 1;
  screen.cursorRow = w.top + row - 1;
  Changed();
}

uint8_t GetTextAttr() {
  return screen.attribute;
}
void SetTextAttr(uint8_t attribute) {
  screen.attribute = attribute;
}

void ClearWindow() {
  const TextWindow& w = screen.window;
  for (int row = w.top; row <= w.bottom; ++row) FillRow(row, w.left, w.right, screen.attribute);
  screen.cursorColumn = w.left;
  screen.cursorRow = w.top;
  Changed();
}

void ClearToLineEnd() {
  FillRow(screen.cursorRow, screen.cursorColumn, screen.window.right, screen.attribute);
  Changed();
}

namespace {

void PlaceAtCursor(uint8_t ch) {
  // Unsigned, the cell's place is one multiply and add from the cursor, with no widening.
  screen.cells[std::size_t{screen.cursorRow} - 1][std::size_t{screen.cursorColumn} - 1] =
      ScreenCell{ch, screen.attribute};
}

// A character shown at the cursor, which moves on (to the next line after the window's
// right edge).
void PutAtCursor(uint8_t ch) {
  PlaceAtCursor(ch);
  if (screen.cursorColumn < screen.window.right) {
    ++screen.cursorColumn;
  } else {
    screen.cursorColumn = screen.window.left;
    LineDown();
  }
}

// CR, LF and backspace move the cursor; false for any other character.
bool MoveForControl(uint8_t ch) {
  switch (ch) {
    case kCarriageReturn:
      screen.cursorColumn = screen.window.left;
      return true;
    case kLineFeed:
      LineDown();
      return true;
    case kBackspace:
      if (screen.cursorColumn > screen.window.left) --screen.cursorColumn;
      return true;
    default:
      return false;
  }
}

// A control, or a character at the window's right edge. Out of line, so that WriteChar's
// plain character saves no registers for it: inline, the 1 MiB bulletin costs 4.0
// instructions a byte more (950.3 against 946.3, bench/door_figures.py --instructions).
[[gnu::noinline]] void WriteCharMoving(uint8_t ch) {
  if (ch > kCarriageReturn || !MoveForControl(ch)) PutAtCursor(ch);
  Changed();
}

}  // namespace

void WriteChar(uint8_t ch) {
  // Nothing above CR is a control, and most characters leave the cursor on its row: they are
  // told apart with two comparisons, and take a path that calls nothing below the screen.
  if (ch > kCarriageReturn && screen.cursorColumn < screen.window.right) {
    PlaceAtCursor(ch);
    ++screen.cursorColumn;
    Changed();
    return;
  }
  WriteCharMoving(ch);
}

void SetDirectVideo(bool direct) {
  screen.directVideo = direct;
}

uint8_t GetVideoMode() {
  return screen.mode;
}

// The 8x8 font gives 50 rows, as on a VGA (an EGA would show 43).
void SetVideoMode(uint8_t mode, bool font8x8) {
  screen.mode = mode == 7 ? 7 : 3;
  screen.rows = font8x8 ? host::kMaxScreenRows : 25;
  screen.window = TextWindow{1, 1, host::kScreenColumns, screen.rows};
  for (int row = 1; row <= host::kMaxScreenRows; ++row) {
    FillRow(row, 1, host::kScreenColumns, host::kBlankAttribute);
  }
  screen.cursorColumn = 1;
  screen.cursorRow = 1;
  Changed();
}

void SetCursorPosition(uint8_t column, uint8_t row) {
  if (column < 1 || row < 1 || column > host::kScreenColumns || row > screen.rows) return;
  screen.cursorColumn = column;
  screen.cursorRow = row;
  Changed();
}

void SetCursorShape(uint8_t start, uint8_t end) {
  screen.cursorStart = start;
  screen.cursorEnd = end;
  Changed();
}

ScreenCell ReadCell(uint8_t column, uint8_t row) {
  if (column < 1 || row < 1 || column > host::kScreenColumns || row > screen.rows) {
    return ScreenCell{' ', host::kBlankAttribute};
  }
  return screen.cells[row - 1][column - 1];
}

}  // namespace platform
