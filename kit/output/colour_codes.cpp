// Colour codes: "@X" (or "@x") and two hexadecimal digits, the first 0..9. The first digit
// of 00..8F picks the background group, the second the foreground in PC numbering; 90 is a
// plain reset and 91..94 the BBS's colour strings; 95..9F are removed.
#include "kit/output/colour_codes.h"

#include "kit/console/control_characters.h"
#include "kit/output/code_scan.h"

namespace vaskor {

namespace {

const std::string kCsi = {kEsc, '['};

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// The foreground parameters "0;3c" or, for the bright colours, "1;3c".
std::string Foreground(int f) {
  std::string p = f < 8 ? "0;3" : "1;3";
  p += AnsiColourDigits[f & 7];
  return p;
}

std::string ColourRow(int group, int f) {
  if (group == 0) return kCsi + "0m" + kCsi + Foreground(f) + "m";
  if (group <= 7) {
    // Bright white is written without a foreground parameter.
    if (f == 15) return kCsi + "0;1;4" + AnsiColourDigits[group] + "m";
    return kCsi + Foreground(f) + ";4" + AnsiColourDigits[group] + "m";
  }
  if (group == 8) return kCsi + Foreground(f) + "m" + kCsi + "5m";
  if (f == 0) return kCsi + "00m";
  if (f <= 4) return codes::BbsColourString(f);
  return "";
}

bool ReadColourCode(const std::string& text, std::size_t at, std::size_t& length,
                    std::string& replacement) {
  if (at + 3 >= text.size()) return false;
  if (text[at + 1] != 'X' && text[at + 1] != 'x') return false;
  char first = text[at + 2];
  int second = HexValue(text[at + 3]);
  if (first < '0' || first > '9' || second < 0) return false;
  length = 4;
  replacement = ColourRow(first - '0', second);
  return true;
}

}  // namespace

void ExpandColourCodes(std::string& text) {
  codes::ExpandCodes(text, '@', ReadColourCode);
}

}  // namespace vaskor
