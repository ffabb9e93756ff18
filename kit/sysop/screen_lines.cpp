// The switch between the 25-row text mode and the 43/50-row mode of the 8x8 font, which an
// EGA (43 rows) or a VGA (50 rows) offers. The local screen is cleared by the mode change;
// the caller's screen is not touched.
#include "kit/core/settings.h"
#include "kit/sysop/bar_layout.h"
#include "kit/sysop/hot_keys.h"
#include "kit/sysop/status_bar.h"
#include "platform/cpu.h"
#include "platform/video.h"

namespace vaskor {

bool TallScreen = false;

namespace {

constexpr uint8_t kVideoBios = 0x10;
constexpr uint16_t kEgaInformation = 0x1200;  // AH 12h, BL 10h: return EGA information
constexpr uint16_t kEgaInformationBl = 0x0010;
constexpr uint16_t kUntouched = 0xFFFF;
constexpr uint8_t kColourText = 3, kMonoText = 7;
constexpr uint8_t kBarRows = 2;

// An adapter without the EGA information service leaves CX as it was.
bool VideoPlusPresent() {
  platform::Registers regs;
  regs.ax = kEgaInformation;
  regs.bx = kEgaInformationBl;
  regs.cx = kUntouched;
  platform::CallInterrupt(kVideoBios, regs);
  return regs.cx != kUntouched;
}

}  // namespace

void ToggleScreenLines() {
  uint8_t attribute = platform::GetTextAttr();
  if (VideoPlusPresent() && !TallScreen) {
    platform::SetVideoMode(kColourText, true);
    TallScreen = true;
  } else {
    platform::SetVideoMode(MonoDisplay ? kMonoText : kColourText, false);
    TallScreen = false;
  }
  platform::SetTextAttr(attribute);
  uint8_t top = BarOn ? kBarRows + 1 : 1;
  platform::SetWindow(1, top, kBarColumns, platform::ScreenRows());
  platform::GotoXY(1, 1);
  if (BarOn) ShowBarPage(BarPage);
}

void ResetScreenLines() {
  TallScreen = false;
}

}  // namespace vaskor
