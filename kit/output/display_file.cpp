#include "kit/output/display_file.h"

#include <cstdint>

#include "kit/console/text_helpers.h"
#include "kit/core/bbs_records.h"
#include "kit/core/carrier.h"
#include "kit/core/key_input.h"
#include "kit/core/settings.h"
#include "kit/core/shared_text_file.h"
#include "kit/output/writers.h"
#include "platform/runtime.h"

namespace vaskor {

namespace {

constexpr uint8_t kReadErrorCode = 100;  // "Disk read error"

std::string Cut79(std::string name) {
  if (name.size() > kSharedNameMax) name.resize(kSharedNameMax);
  return name;
}

// The file may be held by the BBS for a moment: retry at once.
bool OpenScreenFile(SharedTextFile& file, const std::string& name) {
  AssignShared(file, name, true, true);
  for (int attempt = 0; attempt < kScreenFileOpenAttempts; ++attempt)
    if (ResetShared(file) == 0) return true;
  return false;
}

// A read error cannot be shown around: it ends the program through the run-time's report.
void CheckRead(SharedTextFile& file, uint16_t error) {
  if (error == 0) return;
  CloseShared(file);
  platform::RunError(kReadErrorCode);
}

// The next character as ch, when there is one to show: false at a Ctrl-Z or the end.
bool NextToShow(SharedTextFile& file, uint8_t& ch) {
  uint16_t error = 0;
  bool any = PeekSharedChar(file, ch, error);
  CheckRead(file, error);
  return any && ch != kCtrlZ;
}

// Ends the line when the next character is a CR (skipped, with an LF right after it), a
// Ctrl-Z or the end of the file. Otherwise that character, to be shown next, is left in ch.
bool EndOfLine(SharedTextFile& file, uint8_t& ch) {
  uint16_t error = 0;
  bool any = PeekSharedChar(file, ch, error);
  CheckRead(file, error);
  if (any && ch != '\r' && ch != kCtrlZ) return false;
  if (any && ch == '\r') {
    ReadSharedChar(file, ch, error);
    any = PeekSharedChar(file, ch, error);
    CheckRead(file, error);
    if (any && ch == '\n') ReadSharedChar(file, ch, error);
  }
  return true;
}

// The "More" prompt; false when the caller stops the display.
bool MorePrompt() {
  SaveCursor();
  WriteText("More [Y/n] >");
  uint8_t key = GetKey();
  if (key == 'N' || key == 'n') {
    NewLine();
    return false;
  }
  RestoreCursor();
  return true;
}

}  // namespace

std::string ResolveScreenFile(const std::string& given) {
  std::string name = Cut79(given);
  if (FileExists(name)) return name;
  std::string ans = Cut79(name + ".ANS"), asc = Cut79(name + ".ASC");
  if (AnsiEnabled && FileExists(ans)) return ans;
  if (FileExists(asc)) return asc;
  return {};
}

void DisplayFile(const std::string& name, bool paged) {
  std::string resolved = ResolveScreenFile(name);
  if (!resolved.empty()) ShowTextFile(resolved, paged);
}

void ShowTextFile(const std::string& name, bool paged) {
  SharedTextFile file;
  if (!OpenScreenFile(file, name)) return;
  uint8_t lines = 0;
  uint8_t ch = 0;
  std::string shown(1, ' ');  // each character in turn, in one string made once
  bool more = NextToShow(file, ch);
  for (;;) {
    if (!more || CarrierLost()) {
      CloseShared(file);
      return;
    }
    TakePeekedChar(file);
    shown[0] = static_cast<char>(ch);
    WriteText(shown);
    // A line goes on with a character that is already known to be there.
    more = !EndOfLine(file, ch);
    if (more) continue;
    NewLine();
    ++lines;  // wraps from 255 to 0
    uint16_t pageLength = DoorInfo.PageLength();
    if (paged && lines >= static_cast<uint16_t>(pageLength - 1)) {
      if (!MorePrompt()) {
        CloseShared(file);
        DiscardBuffers();
        return;
      }
      lines = 0;
    }
    more = NextToShow(file, ch);
  }
}

}  // namespace vaskor
