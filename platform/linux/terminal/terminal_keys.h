// Decoding the bytes a host terminal sends for keys (xterm and VT sequences, UTF-8) into the
// (character, scan code) words of the PC's BIOS keyboard. Internal to the Linux platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::host {

struct BiosKey {
  uint8_t character;
  uint8_t scan;
  uint8_t shift;  // BIOS shift-flag bits held with the key (kShiftLeft for Shift)

  uint16_t Word() const { return static_cast<uint16_t>(scan << 8 | character); }
  bool operator==(const BiosKey&) const = default;
};

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
inline constexpr int64_t kLoneEscapeMicros = 50'000;

class TerminalKeyDecoder {
 public:
  // One byte from the terminal; keys completed by it are appended to keys (at most one).
  void Feed(uint8_t byte, std::vector<BiosKey>& keys);
  // No more bytes came in time: a pending ESC is the Esc key, a broken sequence is dropped.
  void Flush(std::vector<BiosKey>& keys);
  bool Pending() const { return !pending_.empty(); }

 private:
  void FeedEscape(uint8_t byte, std::vector<BiosKey>& keys);
  void FeedUtf8(uint8_t byte, std::vector<BiosKey>& keys);
  void FinishControlSequence(std::vector<BiosKey>& keys);

  std::string pending_;  // an escape sequence or UTF-8 character not yet complete
  int utf8Remaining_ = 0;
};

// The key word a PC gives for a typed CP437 character (its scan code on a US keyboard).
BiosKey KeyForCharacter(uint8_t ch);

}  // namespace platform::host
