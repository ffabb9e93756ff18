// The scan shared by the pipe and colour expansions. Internal to kit/output.
#pragma once

#include <cstddef>
#include <string>

namespace vaskor::codes {

// Reads a code starting at the marker at text[at]: on success gives its length and its
// replacement. The code must lie wholly inside the text.
using CodeReader = bool (*)(const std::string& text, std::size_t at, std::size_t& length,
                            std::string& replacement);

// Replaces every code the reader recognises; a marker that starts none stays as text.
// Replacements are inserted only when the caller takes ANSI, and never scanned again.
void ExpandCodes(std::string& text, char marker, CodeReader reader);

}  // namespace vaskor::codes

namespace vaskor::codes {

// ColourSequence1..4 of the BBS configuration, as stored; n is 1..4.
std::string BbsColourString(int n);

}  // namespace vaskor::codes
