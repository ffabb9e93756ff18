// The macro scan: "@CLREOL@" first, then every "@NAME@" from the start of the text, until
// an "@" that starts no macro name ends the scan for the rest of the text.
#include "kit/output/macros.h"

#include "kit/console/text_helpers.h"
#include "kit/output/macro_values.h"
#include "platform/short_string.h"

namespace vaskor {

namespace {

constexpr std::size_t kMaxWord = 21;  // characters read after an "@" to find a name
const std::string kClearToEol = "@CLREOL@";
const std::string kEraseLineEnd = "\x1b[0K";

// The word after the "@" at text[at]: up to and including the next "@", at most 21 chars.
std::string WordAfter(const std::string& text, std::size_t at) {
  std::string word = text.substr(at + 1, kMaxWord);
  std::size_t close = word.find('@');
  if (close != std::string::npos) word.resize(close + 1);
  return word;
}

}  // namespace

void ExpandMacros(std::string& text) {
  // Only the first, and only in upper case; a second one stops the scan below.
  std::size_t eol = text.find(kClearToEol);
  if (eol != std::string::npos) text.replace(eol, kClearToEol.size(), kEraseLineEnd);

  std::size_t position = 0;
  for (;;) {
    std::size_t at = text.find('@', position);
    if (at == std::string::npos) return;
    std::string written = WordAfter(text, at);
    std::string value;
    if (!macros::MacroValue(UpperCase(written), written, value)) return;
    text.replace(at, 1 + written.size(), value);
    platform::CutShort(text);
    position = at + value.size();  // values are never scanned for macros
  }
}

}  // namespace vaskor
