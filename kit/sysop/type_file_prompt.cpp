// The sysop's file view: a path typed into the status bar on the local screen only, then
// the file shown to both sides with "More" paging.
#include <string>

#include "kit/console/text_helpers.h"
#include "kit/core/key_input.h"
#include "kit/output/display_file.h"
#include "kit/output/writers.h"
#include "kit/sysop/bar_layout.h"
#include "kit/sysop/hot_key_actions.h"
#include "kit/sysop/status_bar.h"
#include "platform/video.h"

namespace vaskor {

namespace {

constexpr char kRule = static_cast<char>(196);
constexpr char kDot = static_cast<char>(250);
constexpr std::size_t kMaxPath = 76;
constexpr uint8_t kBackspace = 8, kEnter = 13, kEscape = 27;
constexpr uint8_t kFirstTyped = 32, kLastTyped = 154;
constexpr uint8_t kInputColumn = 3, kInputRow = 2;

void DrawPrompt() {
  DrawBarLines(
      " " + CentreText("[ ^Enter path + filename to display or Esc to quit^ ]", kBarColumns, kRule),
      " [^" + std::string(kMaxPath, kDot) + "^]");
}

// Local keys only: the caller is not read and no timeout runs while the sysop types.
std::string ReadPath() {
  std::string path;
  uint8_t key;
  do {
    key = ReadLocalKey();
    if (key >= kFirstTyped && key <= kLastTyped) {
      if (path.size() < kMaxPath) {
        path += static_cast<char>(key);
        platform::WriteChar(key);
      }
    } else if (key == kBackspace && !path.empty()) {
      path.pop_back();
      platform::WriteChar(kBackspace);
      platform::WriteChar(static_cast<uint8_t>(kDot));
      platform::WriteChar(kBackspace);
    } else if (key == kEscape) {
      path.clear();
    }
  } while (key != kEnter && key != kEscape);
  return path;
}

}  // namespace

void TypeFilePrompt() {
  DrawPrompt();
  SaveCursorState();
  SetTextForeground(BarHighlightColour);
  SetTextBackground(BarBackground);
  SetCursorPosition(kInputColumn, kInputRow);
  std::string path = ReadPath();
  RestoreCursorState();
  // Before any page was drawn there is none to bring back: the prompt stays on the bar.
  ShowBarPage(BarPage);
  if (FileExists(path)) {
    NewLine();
    DisplayFile(path, true);
  }
}

}  // namespace vaskor
