// The local screen over the console's wire, as the cells that changed: the door keeps what it
// has sent, the client a copy of the screen that it draws with the terminal renderer. A
// kScreen payload is the screen's rows, video mode, cursor column and row and cursor start and
// end lines (a byte each), then runs of cells: row and column (1-based) and count, a byte
// each, and count pairs of character and attribute. Internal to the Linux platform and the
// console client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/linux/machine/text_screen.h"

namespace platform::host::console {

inline constexpr std::size_t kScreenHeaderBytes = 6;
// A whole screen of 50 rows, each row one run: no update is longer.
inline constexpr std::size_t kScreenUpdateMax =
    kScreenHeaderBytes + kMaxScreenRows * (3 + 2 * kScreenColumns);

class ScreenSender {
 public:
  // Writes into out (kScreenUpdateMax bytes of room) what brings the client from what it was
  // last sent to screen, and returns its size: 0 when nothing changed. Allocates nothing, so
  // the door's last screen can be sent from a signal handler.
  std::size_t Encode(const TextScreen& screen, uint8_t* out);
  // The client draws its screen afresh: the next update is the whole screen.
  void Invalidate() { valid_ = false; }

 private:
  ScreenCell sent_[kMaxScreenRows][kScreenColumns]{};
  uint8_t header_[kScreenHeaderBytes]{};
  bool valid_ = false;
};

// Applies an update to the client's copy of the screen. False when the payload is malformed
// (the copy may then be updated in part; the rest of it is left alone).
bool ApplyScreenUpdate(std::string_view payload, TextScreen& screen);

}  // namespace platform::host::console
