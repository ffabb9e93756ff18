// Pipe codes: "|" and two decimal digits, the first 0..5. 00-15 foreground (background
// reset), 20-35 blinking foreground, 40-47 background, 51-54 the BBS's colour strings;
// the other numbers are removed.
#include "kit/output/code_scan.h"
#include "kit/output/colour_codes.h"

namespace vaskor {

namespace {

constexpr uint8_t kBlinkBit = 0x80;

std::string PipeReplacement(int n) {
  if (n <= 15) return AttributeSequence(static_cast<uint8_t>(n)) + "m";
  if (n >= 20 && n <= 35) return AttributeSequence(static_cast<uint8_t>(n - 20 + kBlinkBit)) + "m";
  if (n >= 40 && n <= 47) return BackgroundSequence(static_cast<uint8_t>(n - 40)) + "m";
  if (n >= 51 && n <= 54) return codes::BbsColourString(n - 50);
  return "";
}

bool ReadPipeCode(const std::string& text, std::size_t at, std::size_t& length,
                  std::string& replacement) {
  if (at + 2 >= text.size()) return false;
  char tens = text[at + 1], units = text[at + 2];
  if (tens < '0' || tens > '5' || units < '0' || units > '9') return false;
  length = 3;
  replacement = PipeReplacement((tens - '0') * 10 + (units - '0'));
  return true;
}

}  // namespace

void ExpandPipeCodes(std::string& text) {
  codes::ExpandCodes(text, '|', ReadPipeCode);
}

}  // namespace vaskor
