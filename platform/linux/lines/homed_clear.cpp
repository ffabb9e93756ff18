// Following the kit's output for its clear screens, each homed.
#include "platform/linux/lines/homed_clear.h"

namespace platform::host {

void HomedClear::Send(uint8_t byte, std::string& out) {
  out += static_cast<char>(byte);
  if (byte == kEsc) {  // also inside a sequence: an ESC always begins a new one
    state_ = State::kEscape;
    return;
  }
  switch (state_) {
    case State::kText:
      return;
    case State::kEscape:
      state_ = byte == '[' ? State::kBegun : State::kText;
      return;
    case State::kBegun:
      state_ = byte == '2' ? State::kTwo : State::kText;
      return;
    case State::kTwo:
      if (byte == 'J') out += "\x1b[H";
      state_ = State::kText;
      return;
  }
}

}  // namespace platform::host
