// Chat between the sysop and the caller: both type at once through the ordinary key reader,
// each side's keys echoed to both screens in its own colour, until either side presses Esc.
#include <string>

#include "kit/core/bbs_records.h"
#include "kit/core/key_input.h"
#include "kit/output/display_file.h"
#include "kit/output/writers.h"
#include "kit/sysop/hot_key_actions.h"

namespace vaskor {

namespace {

constexpr uint8_t kBackspace = 8, kEnter = 13, kEscape = 27;

}  // namespace

// The key reader also offers the sysop's keys to the hot keys first, so a hot key typed in
// chat is acted on and not echoed; its time, inactivity and carrier checks stay in force.
void SysopChat(uint8_t& key) {
  DisplayFile(BbsConfig.DisplayFileDir() + "CHATSTART", false);
  do {
    key = GetKey();
    // The blank erases the character; the echoed backspace then steps back onto it.
    if (key == kBackspace) {
      WriteText("\x1b[1D ");
    } else if (key == kEnter) {
      NewLine();
    }
    std::string colour = KeyFromRemote ? BbsConfig.UserChatColour() : BbsConfig.SysopChatColour();
    WriteText(colour + static_cast<char>(key));
  } while (key != kEscape);
  DisplayFile(BbsConfig.DisplayFileDir() + "CHATEND", false);
}

}  // namespace vaskor
