// The kit's output for a caller whose terminal may not home the cursor on a clear screen. ED 2
// (ESC[2J) homes it on an ANSI-BBS terminal, as ANSI.SYS does, and the kit's screens count on
// it; a VT terminal leaves the cursor where it was, and behind a server that turns the CP437
// into UTF-8 for its caller the next screen would start there. Every ESC[2J is followed by
// ESC[H, which changes nothing visible on an ANSI-BBS terminal. The bytes go on as they come,
// each at once: the clear is only recognised as it passes, never held. Internal to the
// platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::host {

class HomedClear {
 public:
  // The most bytes one byte of the kit's output becomes: the clear's final byte and the home.
  static constexpr size_t kMostBytesPerByte = 4;
  static constexpr uint8_t kEsc = 0x1B;

  // One byte of the kit's output; what goes to the caller is appended to out.
  void Send(uint8_t byte, std::string& out);
  // Outside a sequence that may still become the clear: any byte but ESC goes as it is and
  // leaves this so, so a line may pass it on without Send.
  bool Outside() const { return state_ == State::kText; }
  // The connection is gone: a new caller's output starts outside any sequence.
  void Reset() { state_ = State::kText; }

 private:
  enum class State : uint8_t {
    kText,
    kEscape,  // after ESC
    kBegun,   // after ESC [
    kTwo,     // after ESC [ 2
  };
  State state_ = State::kText;
};

}  // namespace platform::host
