// SGR (select graphic rendition) on the console's PC attribute byte: colours 30-37 and
// 40-47, bold (underline shown as bold), blink and reverse video kept as modes that are laid
// over the attribute after every parameter.
#include "kit/console/emulator_state.h"
#include "platform/video.h"

namespace vaskor::emulator {

namespace {

// ANSI colour n (0 black, 1 red, 2 green, 3 yellow...) to its PC colour number.
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kBrightBit = 0x08, kBlinkBit = 0x80;

uint8_t SwapHalves(uint8_t a) {
  return static_cast<uint8_t>((a << 4) | (a >> 4));
}

}  // namespace

void ApplyRendition(int16_t v) {
  uint8_t a = platform::GetTextAttr();
  if (state.reverse) a = SwapHalves(a);  // work on the colours as they are without reverse
  uint8_t foreground = a & 0x0F, background = a & 0xF0;
  if (v == 0) {
    a = 0x07;
    state.bold = state.blink = state.reverse = false;
  } else if (v == 1 || v == 4) {
    state.bold = true;
  } else if (v == 5 || v == 6) {
    state.blink = true;
  } else if (v == 7) {
    state.reverse = true;
  } else if (v == 8) {
    a = 0x00;
  } else if (v == 27) {
    state.reverse = false;
  } else if (v >= 30 && v <= 37) {
    a = background | kPcColour[v - 30];
  } else if (v >= 40 && v <= 47) {
    a = foreground | static_cast<uint8_t>(kPcColour[v - 40] << 4);
  }
  if (state.reverse) a = SwapHalves(a);
  if (state.bold) a |= kBrightBit;
  if (state.blink) a |= kBlinkBit;
  platform::SetTextAttr(a);
}

}  // namespace vaskor::emulator
