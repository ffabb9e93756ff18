// Code page 437 and Unicode: the glyph of every byte as the PC's character generator shows
// it, UTF-8 encoding, and the way back for keys typed as UTF-8. Internal to the platform.
#pragma once

#include <cstdint>
#include <string>

namespace platform::host {

// The Unicode code point of a CP437 byte as a glyph (0 shows as a blank).
char32_t Cp437Glyph(uint8_t ch);
void AppendUtf8(std::string& out, char32_t codePoint);
// CP437 text as UTF-8; control bytes other than CR, LF and TAB become their glyphs when
// glyphs is set, and are kept as they are otherwise.
std::string Cp437ToUtf8(const std::string& text, bool glyphs);
// The CP437 byte for a code point, or -1 when code page 437 has none.
int Cp437FromUnicode(char32_t codePoint);

}  // namespace platform::host
