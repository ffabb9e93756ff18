// Drawing the local text screen on an ECMA-48 terminal: the whole contract between the
// screen model and the host terminal. Internal to the Linux platform.
#pragma once

#include <string>

#include "platform/linux/machine/text_screen.h"

namespace platform::host {

// The SGR sequence for a PC attribute: 16 foreground colours (bright as 90-97), 8
// background colours, and blink (SGR 5) for bit 7.
std::string AttributeSgr(uint8_t attribute);

class TerminalRenderer {
 public:
  // Appends to out what brings the terminal from what was drawn to screen. Only the part
  // that fits in hostRows x hostColumns is drawn (the top-left part of the screen).
  void Render(const TextScreen& screen, int hostRows, int hostColumns, std::string& out);
  // The terminal's contents are unknown (a resize, a child program ran): redraw everything.
  void Invalidate() { valid_ = false; }

 private:
  ScreenCell drawn_[kMaxScreenRows][kScreenColumns]{};
  bool valid_ = false;
  int drawnRows_ = 0, drawnColumns_ = 0;
  int cursorStartDrawn_ = -1;
};

}  // namespace platform::host
