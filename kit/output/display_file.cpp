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

// PeekChar once the buffer is used up: refills it.
uint8_t PeekRefilled(SharedTextFile& file) {
  uint8_t ch = 0;
  uint16_t error = 0;
  bool any = PeekSharedRefilled(file, ch, error);
  CheckRead(file, error);
  return any ? ch : kCtrlZ;
}

// The next character without taking it; the physical end reads as a Ctrl-Z, the end of the
// text either way. The file is open for reading from the open to the close, so while its
// buffer lasts a look is one comparison and a load.
uint8_t PeekChar(SharedTextFile& file) {
  if (file.BufPos < file.BufEnd) return file.Buffer[file.BufPos];
  return PeekRefilled(file);
}

// A CR or the end ends a line: both lie at or below Ctrl-Z, so every other character but a
// few controls is told apart with one comparison.
bool EndsLine(uint8_t next) {
  return next <= kCtrlZ && (next == '\r' || next == kCtrlZ);
}

// Shows the characters of one line, first the one in next, each in its own WriteText after
// a carrier test. Answers false when the carrier is gone; otherwise next holds what ended
// the line.
bool ShowLine(SharedTextFile& file, uint8_t& next) {
  do {
    if (CarrierLost()) return false;
    SkipPeekedChar(file);
    WriteText(static_cast<char>(next));
    next = PeekChar(file);
  } while (!EndsLine(next));
  return true;
}

// Skips a CR that ended the line, with an LF right after it.
void SkipLineEnd(SharedTextFile& file, uint8_t next) {
  if (next != '\r') return;
  SkipPeekedChar(file);
  if (PeekChar(file) == '\n') SkipPeekedChar(file);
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

// The lines of the open file, up to its end, a Ctrl-Z or a carrier loss; false when the
// caller stops the display at a "More" prompt.
bool ShowLines(SharedTextFile& file, bool paged) {
  uint8_t lines = 0;
  for (uint8_t next = PeekChar(file); next != kCtrlZ; next = PeekChar(file)) {
    if (!ShowLine(file, next)) break;
    SkipLineEnd(file, next);
    NewLine();
    ++lines;  // wraps from 255 to 0
    uint16_t pageLength = DoorInfo.PageLength();
    if (paged && lines >= static_cast<uint16_t>(pageLength - 1)) {
      if (!MorePrompt()) return false;
      lines = 0;
    }
  }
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
  bool stopped = !ShowLines(file, paged);
  CloseShared(file);
  if (stopped) DiscardBuffers();
}

}  // namespace vaskor
