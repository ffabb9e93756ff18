// What a caller on a VT terminal with UTF-8 types, as the door reads it: each character as
// the CP437 byte of the same character (a typed U+263A, the smiling face, is 01h, whose glyph
// it is), or nothing when code page 437 has none. ASCII, and so every key's escape sequence
// and control code, passes as it is. One entry point per byte with an explicit state, so a
// character split across reads comes out whole; a malformed or overlong sequence, a surrogate
// or a code point past U+10FFFF gives nothing (RFC 3629). Internal to the platform.
#pragma once

#include <cstdint>
#include <string>

namespace platform::host {

class Utf8Input {
 public:
  // One byte from the caller; what the door reads of it is appended to out.
  void Feed(uint8_t byte, std::string& out);
  // The connection is gone: a character begun goes with it.
  void Reset() { remaining_ = 0; }

 private:
  void Start(uint8_t byte, std::string& out);

  int remaining_ = 0;  // continuation bytes still to come
  char32_t code_point_ = 0;
  char32_t least_ = 0;  // the smallest code point this length may encode
};

}  // namespace platform::host
