// Shared by the sysop-console tests: a fresh 25-row colour screen and the bar's cells read
// back from it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/testing/test_hooks.h"
#include "platform/video.h"

namespace vaskor::sysop_test {

// The bar's colours on its light grey background (foreground 0 black, 4 red).
inline constexpr uint8_t kPlain = 0x70, kHighlighted = 0x74;
inline constexpr uint8_t kAppColour = 0x1E;  // yellow on blue: the door's own text

inline void FreshScreen() {
  platform::SetVideoMode(3, false);
  platform::SetTextAttr(kAppColour);
}

inline std::string Row(uint8_t row) {
  return platform::host::ScreenLine(row);
}

inline uint8_t Attr(uint8_t column, uint8_t row) {
  return platform::host::ScreenAttribute(column, row);
}

inline char Cell(uint8_t column, uint8_t row) {
  return static_cast<char>(platform::ReadCell(column, row).ch);
}

// The attributes of a run of cells, to compare against a pattern of 'p' (plain) and 'h'
// (highlighted) letters.
inline std::string AttrPattern(uint8_t row, uint8_t from, uint8_t to) {
  std::string pattern;
  for (int column = from; column <= to; ++column) {
    uint8_t a = Attr(static_cast<uint8_t>(column), row);
    pattern += a == kPlain ? 'p' : a == kHighlighted ? 'h' : '?';
  }
  return pattern;
}

}  // namespace vaskor::sysop_test
