// SGR sequences for a PC colour attribute (bits 0-2 colour, bit 3 bright, bit 7 blink) and
// for a background colour.
#include "kit/console/control_characters.h"
#include "kit/output/colour_codes.h"

namespace vaskor {

namespace {

constexpr uint8_t kBlinkBit = 0x80, kBrightBit = 0x08;

}  // namespace

std::string AttributeSequence(uint8_t attribute) {
  std::string sequence = {kEsc, '['};
  uint8_t a = attribute;
  if (a >= kBlinkBit) {
    sequence += "5;";
    a -= kBlinkBit;
  } else {
    sequence += "0;";  // a steady colour resets everything first, the background too
  }
  if (a > 7) {
    sequence += "1;";
    a -= kBrightBit;
  }
  sequence += '3';
  sequence += AnsiColourDigits[a & 7];
  return sequence;
}

std::string BackgroundSequence(uint8_t colour) {
  std::string sequence = {kEsc, '[', '4'};
  sequence += AnsiColourDigits[colour & 7];
  return sequence;
}

}  // namespace vaskor
