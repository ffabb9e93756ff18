// Decoding a VT caller's UTF-8 keys into the CP437 bytes the door reads.
#include "platform/linux/lines/utf8_input.h"

#include "platform/linux/terminal/cp437.h"

namespace platform::host {

void Utf8Input::Feed(uint8_t byte, std::string& out) {
  if (remaining_ == 0) {
    Start(byte, out);
    return;
  }
  if ((byte & 0xC0) != 0x80) {
    remaining_ = 0;  // the character was cut short: it is lost, the byte starts afresh
    Start(byte, out);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--remaining_ > 0) return;
  const bool valid = code_point_ >= least_ && code_point_ <= 0x10FFFF &&
                     (code_point_ < 0xD800 || code_point_ > 0xDFFF);
  const int cp437 = valid ? Cp437FromUnicode(code_point_) : -1;
  if (cp437 >= 0) out += static_cast<char>(cp437);
}

void Utf8Input::Start(uint8_t byte, std::string& out) {
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    remaining_ = 1;
    code_point_ = byte & 0x1F;
    least_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    remaining_ = 2;
    code_point_ = byte & 0x0F;
    least_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    remaining_ = 3;
    code_point_ = byte & 0x07;
    least_ = 0x10000;
  }
  // A continuation byte without a start, C0h, C1h and F5h-FFh never begin a character.
}

}  // namespace platform::host
