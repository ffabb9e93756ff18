// The two writers. One text goes to both sides: the carrier is tested first, the pipe,
// macro and colour codes are expanded in that order, and the result reaches the local
// screen before the first byte is queued for the caller.
#include "kit/output/writers.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "kit/console/control_characters.h"
#include "kit/console/emulator.h"
#include "kit/core/call_endings.h"
#include "kit/core/carrier.h"
#include "kit/core/send_wait.h"
#include "kit/core/settings.h"
#include "kit/output/colour_codes.h"
#include "kit/output/macros.h"
#include "platform/short_string.h"

namespace vaskor {

namespace {

// The characters a step after the carrier test acts on. File display writes every
// character on its own, so a text is looked at once for all of them, and a text that holds
// none goes out as it was given.
enum Mark : uint8_t { kPipeMark = 1, kAtMark = 2, kBellMark = 4 };

constexpr std::array<uint8_t, 256> kMarkOf = [] {
  std::array<uint8_t, 256> marks{};
  marks['|'] = kPipeMark;
  marks['@'] = kAtMark;
  marks[kBel] = kBellMark;
  return marks;
}();

// A pipe code; colour codes and macros are longer. A shorter text holds no code, whatever
// its characters: a "|" or "@" of a screen file, written alone, goes straight through.
constexpr std::size_t kShortestCode = 3;

uint8_t MarksIn(std::string_view text) {
  uint8_t marks = 0;
  for (char ch : text) marks |= kMarkOf[static_cast<uint8_t>(ch)];
  return marks;
}

bool NeedsWork(uint8_t marks) {
  return (PipeCodesEnabled && (marks & kPipeMark)) ||
         ((MacrosEnabled || ColourCodesEnabled) && (marks & kAtMark)) ||
         (QuietMode && (marks & kBellMark));
}

// Each step runs only when its marker is in the text. A step that ran may have brought in
// an "@" (a BBS colour string, a macro's value) or cut one off at 255 characters, so the
// next step looks again for its own.
void Expand(std::string& work, uint8_t marks) {
  bool at = (marks & kAtMark) != 0;
  if (PipeCodesEnabled && (marks & kPipeMark)) {
    ExpandPipeCodes(work);
    at = work.find('@') != std::string::npos;
  }
  if (MacrosEnabled && at) {
    ExpandMacros(work);
    at = work.find('@') != std::string::npos;
  }
  if (ColourCodesEnabled && at) ExpandColourCodes(work);
}

void RemoveBells(std::string& work) {
  std::erase(work, kBel);
}

// CR LF, or as much of it as a short string still holds after the text.
std::string_view LineEndAfter(std::string_view text) {
  constexpr std::string_view kLineEnd = "\r\n";
  if (text.size() >= platform::kShortStringMax) return {};
  return kLineEnd.substr(0, platform::kShortStringMax - text.size());
}

void SendRemote(std::string_view text) {
  for (char ch : text) SendRemoteChar(static_cast<uint8_t>(ch));
}

// The local screen first, then the caller; the line end, if any, follows the text on each.
void Send(std::string_view text, std::string_view lineEnd) {
  LocalWrite(text);
  if (!lineEnd.empty()) LocalWrite(lineEnd);
  if (LocalMode) return;
  SendRemote(text);
  SendRemote(lineEnd);
}

void Write(const std::string& text, bool lineEnd) {
  const std::string_view given = platform::ShortView(text);
  CheckCarrier();
  uint8_t marks = MarksIn(given);
  if (given.size() < kShortestCode) marks &= kBellMark;
  if (!NeedsWork(marks)) {
    Send(given, lineEnd ? LineEndAfter(given) : std::string_view());
    return;
  }
  std::string work(given);
  Expand(work, marks);
  if (lineEnd) work += LineEndAfter(work);
  if (QuietMode) RemoveBells(work);
  Send(work, {});
}

}  // namespace

void WriteCodedText(const std::string& text) {
  Write(text, false);
}

void WriteLine(const std::string& text) {
  Write(text, true);
}

void NewLine() {
  WriteText("\r\n");
}

}  // namespace vaskor
