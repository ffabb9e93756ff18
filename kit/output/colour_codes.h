// Pipe codes ("|" and two decimal digits) and colour codes ("@X" and two hexadecimal
// digits) in text, turned into ANSI SGR sequences; and the SGR builders for a PC colour
// attribute.
#pragma once

#include <cstdint>
#include <string>

namespace vaskor {

// The ANSI colour digit of PC colour n, n 0..7.
inline constexpr char AnsiColourDigits[9] = "04261537";

void ExpandPipeCodes(std::string& text);
void ExpandColourCodes(std::string& text);
// ESC "[" and the parameters of the attribute's foreground (0..15, 128..143), without "m".
std::string AttributeSequence(uint8_t attribute);
// ESC "[4" and the ANSI digit of the colour (0..7), without "m".
std::string BackgroundSequence(uint8_t colour);

}  // namespace vaskor
