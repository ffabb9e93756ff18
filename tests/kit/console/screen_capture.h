// Reading the local screen back in tests: rows as text, cells' attributes, the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video.h"

namespace vaskor::testing {

// The characters of a screen row, trailing spaces removed.
inline std::string ScreenRow(uint8_t row) {
  std::string text;
  for (uint8_t column = 1; column <= platform::ScreenColumns(); ++column) {
    text += static_cast<char>(platform::ReadCell(column, row).ch);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

inline uint8_t AttributeAt(uint8_t column, uint8_t row) {
  return platform::ReadCell(column, row).attribute;
}

// Every row of the screen, trailing blank rows removed.
inline std::vector<std::string> ScreenRows() {
  std::vector<std::string> rows;
  for (uint8_t row = 1; row <= platform::ScreenRows(); ++row) rows.push_back(ScreenRow(row));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// A known screen to erase: row r holds 79 copies of the letter 'A' + r - 1 (the last column
// stays blank, so filling never scrolls). The cursor is left at column 1, row 1.
inline void FillScreen() {
  platform::SetTextAttr(0x07);
  platform::ClearWindow();
  for (uint8_t row = 1; row <= 25; ++row) {
    platform::GotoXY(1, row);
    for (int i = 0; i < 79; ++i) platform::WriteChar(static_cast<uint8_t>('A' + row - 1));
  }
  platform::GotoXY(1, 1);
}

// Row r of FillScreen with columns from..to blank (0, 0 for none).
inline std::string Filled(uint8_t row, int from, int to) {
  std::string text(79, static_cast<char>('A' + row - 1));
  for (int c = from < 1 ? 1 : from; c <= to && c <= 79; ++c) text[c - 1] = ' ';
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace vaskor::testing
