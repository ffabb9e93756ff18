// The last screen as plain text: the part of the screen with anything on it, row by row.
#include "platform/linux/terminal/last_screen.h"

#include <algorithm>

#include "platform/linux/terminal/cp437.h"

namespace platform::host {
namespace {

// NUL and FFh show as blanks on a PC, as the space does.
bool BlankCell(const ScreenCell& cell) {
  return cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF;
}

int ShownLength(const TextScreen& screen, int row) {
  int length = kScreenColumns;
  while (length > 0 && BlankCell(screen.cells[row][length - 1])) --length;
  return length;
}

// Every CP437 glyph lies below U+10000: at most three bytes.
std::size_t PutUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | ((cp >> 12) & 0x0F));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

}  // namespace

std::size_t LastScreenText(const TextScreen& screen, char* out) {
  int first = 0, last = std::min<int>(screen.rows, kMaxScreenRows) - 1;
  while (first <= last && ShownLength(screen, first) == 0) ++first;
  while (last >= first && ShownLength(screen, last) == 0) --last;
  std::size_t size = 0;
  for (int row = first; row <= last; ++row) {
    const int length = ShownLength(screen, row);
    for (int column = 0; column < length; ++column) {
      size += PutUtf8(Cp437Glyph(screen.cells[row][column].ch), out + size);
    }
    out[size++] = '\r';
    out[size++] = '\n';
  }
  return size;
}

}  // namespace platform::host
