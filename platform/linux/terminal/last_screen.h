// The local screen left on the terminal's main screen once the door has given the terminal
// back, so that what the door showed last (an expiry, its closing lines, a run-time error)
// can still be read there. Internal to the Linux platform.
#pragma once

#include <cstddef>

#include "platform/linux/machine/text_screen.h"

namespace platform::host {

// The most LastScreenText writes: every cell as three bytes of UTF-8, and each row's CR LF.
inline constexpr std::size_t kLastScreenBytes = kMaxScreenRows * (kScreenColumns * 3 + 2);

// The screen's rows from the first to the last that shows anything, as plain text: CP437
// glyphs as UTF-8, no colours, no trailing blanks, each row ending in CR LF. Writes into out
// (kLastScreenBytes of room) and returns the length. Allocates nothing: it runs in signal
// handlers too.
std::size_t LastScreenText(const TextScreen& screen, char* out);

}  // namespace platform::host
