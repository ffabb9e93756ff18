// The screen as a reader sees it, for the tests that hold the local screen against libvterm:
// an 80 x 25 snapshot of glyphs, colours and the cursor taken from the PC's screen or from a
// libvterm screen, the first difference between two, and the PC attribute byte a libvterm
// cell's pen stands for. Header only: just the tests that link libvterm include it.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/video.h"

namespace vaskor::testing {

inline constexpr int kScreenColumns = 80, kScreenRows = 25;

struct SnapshotCell {
  uint8_t ch, attribute;
};

struct Snapshot {
  std::vector<SnapshotCell> cells;  // 80 by 25, row by row
  int column = 1, row = 1;          // the cursor, 1-based
  std::string fault;                // what the other screen shows that the PC's could not

  // Text and colours as a reader sees them (a blank cell shows only its background), then the
  // cursor; "" when they agree.
  std::string Difference(const Snapshot& other) const {
    if (!other.fault.empty()) return other.fault;
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
      const SnapshotCell &a = cells[i], &b = other.cells[i];
      const bool same = a.ch == b.ch && (a.ch == ' ' ? (a.attribute & 0x70) == (b.attribute & 0x70)
                                                     : a.attribute == b.attribute);
      if (!same) {
        char text[120];
        std::snprintf(text, sizeof text, "cell %d,%d: %02X %02X vs %02X %02X",
                      i % kScreenColumns + 1, i / kScreenColumns + 1, a.ch, a.attribute, b.ch,
                      b.attribute);
        return text;
      }
    }
    if (column != other.column || row != other.row) {
      return "cursor " + std::to_string(column) + "," + std::to_string(row) + " vs " +
             std::to_string(other.column) + "," + std::to_string(other.row);
    }
    return "";
  }
};

// The local screen, cell by cell, and its cursor.
inline Snapshot PcScreen() {
  Snapshot s;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const platform::ScreenCell c = platform::ReadCell(column, row);
      s.cells.push_back({c.ch, c.attribute});
    }
  }
  s.column = platform::WhereX();
  s.row = platform::WhereY();
  return s;
}

// libvterm's cursor, 1-based, into a snapshot.
inline void TakeCursor(VTerm* vt, Snapshot& s) {
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  s.column = cursor.col + 1;
  s.row = cursor.row + 1;
}

// The PC attribute byte a libvterm cell's pen stands for: the terminal's own colours are the
// PC's light grey on black; with boldIsBright, bold shows as the bright colours (as an
// 8-colour ANSI terminal draws it).
inline uint8_t PcAttribute(const VTermScreenCell& cell, bool boldIsBright) {
  static constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI colour -> PC colour
  const auto index = [](const VTermColor& c, int fallback) {
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : fallback;
  };
  const int fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : index(cell.fg, 7);
  const int bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : index(cell.bg, 0);
  const bool bright = fg >= 8 || (boldIsBright && cell.attrs.bold);
  const uint8_t f = kPcColour[fg & 7] | (bright ? 0x08 : 0);
  const uint8_t b = kPcColour[bg & 7];
  uint8_t a = cell.attrs.reverse ? static_cast<uint8_t>((f << 4) | b) : (b << 4) | f;
  if (cell.attrs.blink) a |= 0x80;
  return a;
}

}  // namespace vaskor::testing
