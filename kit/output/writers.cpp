// The two writers. One text goes to both sides: the carrier is tested first, the pipe,
// macro and colour codes are expanded in that order, and the result reaches the local
// screen before the first byte is queued for the caller.
#include "kit/output/writers.h"

#include <array>
#include <string_view>

#include "kit/console/control_characters.h"
#include "kit/console/emulator.h"
#include "kit/core/call_endings.h"
#include "kit/core/carrier.h"
#include "kit/core/key_input.h"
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

void CheckCarrier() {
  if (CarrierLost()) EndOnCarrierLoss();
}

// A step that changed the text looks again for the "@" the next one needs: a BBS colour
// string or a macro's value may bring one in.
void Expand(std::string& work, uint8_t marks) {
  if (PipeCodesEnabled && (marks & kPipeMark)) {
    ExpandPipeCodes(work);
    marks = MarksIn(work);
  }
  if (MacrosEnabled && (marks & kAtMark)) {
    ExpandMacros(work);
    marks = MarksIn(work);
  }
  if (ColourCodesEnabled && (marks & kAtMark)) ExpandColourCodes(work);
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
  const uint8_t marks = MarksIn(given);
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

void WriteText(const std::string& text) {
  Write(text, false);
}

void WriteLine(const std::string& text) {
  Write(text, true);
}

void NewLine() {
  WriteText("\r\n");
}

}  // namespace vaskor
