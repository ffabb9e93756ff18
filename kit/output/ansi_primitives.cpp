// Fixed ANSI X3.64 sequences written through WriteText: erase display, cursor save,
// restore and position, and the colour selections (only for a caller who takes ANSI).
#include "kit/core/settings.h"
#include "kit/output/colour_codes.h"
#include "kit/output/writers.h"

namespace vaskor {

namespace {

const std::string kCsi = "\x1b[";

}  // namespace

void ClearScreen() {
  WriteText(kCsi + "2J");
}

void SaveCursor() {
  WriteText(kCsi + "s");
}

void RestoreCursor() {
  WriteText(kCsi + "u");
}

void MoveCursor(uint8_t column, uint8_t row) {
  WriteText(kCsi + std::to_string(row) + ";" + std::to_string(column) + "H");
}

std::string TwoDigits(uint16_t n) {
  std::string digits = std::to_string(n);
  return digits.size() == 1 ? "0" + digits : digits;
}

void SetColour(uint8_t foreground, uint8_t background) {
  if (!AnsiEnabled) return;
  bool pipeCodes = PipeCodesEnabled;
  PipeCodesEnabled = true;
  WriteText("|" + TwoDigits(foreground) + "|" + TwoDigits(background + 40));
  PipeCodesEnabled = pipeCodes;
}

void SetForeground(uint8_t attribute) {
  if (AnsiEnabled) WriteText(AttributeSequence(attribute) + "m");
}

void SetBackground(uint8_t colour) {
  if (AnsiEnabled) WriteText(BackgroundSequence(colour) + "m");
}

}  // namespace vaskor
