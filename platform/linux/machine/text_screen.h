// The local text screen's state, shared by the video services, the terminal renderer and
// the test hooks. Internal to the Linux platform.
#pragma once

#include <cstdint>

#include "platform/video.h"

namespace platform::host {

inline constexpr int kScreenColumns = 80;
inline constexpr int kMaxScreenRows = 50;
inline constexpr uint8_t kBlankAttribute = 0x07;

struct TextScreen {
  ScreenCell cells[kMaxScreenRows][kScreenColumns];
  uint8_t rows = 25;
  uint8_t mode = 3;
  TextWindow window{1, 1, kScreenColumns, 25};
  uint8_t cursorColumn = 1, cursorRow = 1;  // whole screen, 1-based
  uint8_t attribute = kBlankAttribute;
  uint8_t cursorStart = 6, cursorEnd = 7;
  bool directVideo = true;
  uint64_t changes = 0;  // counts every change, so the renderer knows when to look
};

const TextScreen& Screen();
bool CursorShown(const TextScreen& screen);

}  // namespace platform::host
