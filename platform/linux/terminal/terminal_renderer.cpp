// The terminal renderer: compares the screen with what it last drew and sends only the
// changed cells (CUP to move, SGR for attributes, CP437 glyphs as UTF-8), then places and
// shows or hides the cursor.
#include "platform/linux/terminal/terminal_renderer.h"

#include <algorithm>

#include "platform/linux/terminal/cp437.h"

namespace platform::host {
namespace {

// PC colour numbers (blue is 1, red 4) to ANSI colour digits (red is 1, blue 4).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kBlinkBit = 0x80, kBrightBit = 0x08;

void MoveTo(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// DECSCUSR: a block for start lines 0-3 (block and half block), an underline below.
int CursorStyle(uint8_t start) {
  return (start & 0x1F) < 4 ? 2 : 4;
}

}  // namespace

std::string AttributeSgr(uint8_t attribute) {
  const int fg = attribute & 0x07, bg = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0;";
  sgr += std::to_string(((attribute & kBrightBit) ? 90 : 30) + kAnsiColour[fg]);
  sgr += ";" + std::to_string(40 + kAnsiColour[bg]);
  if (attribute & kBlinkBit) sgr += ";5";
  return sgr + "m";
}

void TerminalRenderer::Render(const TextScreen& screen, int hostRows, int hostColumns,
                              std::string& out) {
  const int rows = std::min<int>(screen.rows, hostRows);
  const int columns = std::min(kScreenColumns, hostColumns);
  const std::size_t start = out.size();
  int attribute = -1;
  int atRow = -1, atColumn = -1;  // where the terminal's cursor is, when known

  if (!valid_ || columns != drawnColumns_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    for (auto& row : drawn_) std::fill(std::begin(row), std::end(row), ScreenCell{0, 0xFF});
    drawnRows_ = 0;
    valid_ = true;
  }
  // Rows the screen no longer has (back from 50 to 25 rows) are blanked.
  for (int row = rows + 1; row <= drawnRows_; ++row) {
    MoveTo(out, row, 1);
    out += "\x1b[0m\x1b[2K";
    std::fill(std::begin(drawn_[row - 1]), std::end(drawn_[row - 1]), ScreenCell{0, 0xFF});
  }
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const ScreenCell cell = screen.cells[row - 1][column - 1];
      ScreenCell& drawn = drawn_[row - 1][column - 1];
      if (cell.ch == drawn.ch && cell.attribute == drawn.attribute) continue;
      if (atRow != row || atColumn != column) MoveTo(out, row, column);
      if (cell.attribute != attribute) {
        attribute = cell.attribute;
        out += AttributeSgr(cell.attribute);
      }
      AppendUtf8(out, Cp437Glyph(cell.ch));
      drawn = cell;
      atRow = row;
      atColumn = column + 1;
    }
  }
  drawnRows_ = rows;
  drawnColumns_ = columns;

  const bool changed = out.size() != start;
  if (changed) out.insert(start, "\x1b[?25l");  // no cursor flying over the drawing
  if (screen.cursorStart != cursorStartDrawn_ || changed) {
    if (CursorStyle(screen.cursorStart) != CursorStyle(static_cast<uint8_t>(cursorStartDrawn_)) ||
        cursorStartDrawn_ < 0) {
      out += "\x1b[" + std::to_string(CursorStyle(screen.cursorStart)) + " q";
    }
    cursorStartDrawn_ = screen.cursorStart;
  }
  // The cursor is drawn where the screen has it, shown only when visible and on the terminal.
  if (screen.cursorRow <= rows && screen.cursorColumn <= columns) {
    if (atRow != screen.cursorRow || atColumn != screen.cursorColumn || changed) {
      MoveTo(out, screen.cursorRow, screen.cursorColumn);
    }
    out += CursorShown(screen) ? "\x1b[?25h" : "\x1b[?25l";
  } else {
    out += "\x1b[?25l";
  }
}

}  // namespace platform::host
