// The scan shared by the pipe and colour expansions.
#include "kit/output/code_scan.h"

#include "kit/core/bbs_records.h"
#include "kit/core/settings.h"
#include "platform/short_string.h"

namespace vaskor::codes {

// A reader that succeeds must set a length above 0, or the same marker would be found forever.
// Without ANSI a recognised code still disappears: "a@X07b" becomes "ab".
void ExpandCodes(std::string& text, char marker, CodeReader reader) {
  std::string output;
  std::size_t position = 0;
  for (;;) {
    std::size_t at = text.find(marker, position);
    if (at == std::string::npos) break;
    std::size_t length = 0;
    std::string replacement;
    if (reader(text, at, length, replacement)) {
      output.append(text, position, at - position);
      if (AnsiEnabled) output += replacement;
      position = at + length;
    } else {
      // Only the marker itself is passed over, so the next character can start a code: in "@@X07"
      // the first "@" stays and the second is expanded.
      output.append(text, position, at + 1 - position);
      position = at + 1;
    }
  }
  output.append(text, position, std::string::npos);
  platform::CutShort(output);
  text = std::move(output);
}

}  // namespace vaskor::codes

namespace vaskor::codes {

std::string BbsColourString(int n) {
  switch (n) {
    case 1:
      return BbsConfig.ColourSequence1();
    case 2:
      return BbsConfig.ColourSequence2();
    case 3:
      return BbsConfig.ColourSequence3();
    default:
      return BbsConfig.ColourSequence4();
  }
}

}  // namespace vaskor::codes
