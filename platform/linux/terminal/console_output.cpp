// The program's standard output: the text appears at the local screen's cursor, and reaches
// the process's standard output as plain UTF-8 text, with CR LF line ends as LF and bells
// given on the speaker: at once when headless, after the terminal is given back when the
// screen is drawn there.
#include "platform/console_output.h"

#include <string>

#include "platform/linux/runtime/power_on.h"
#include "platform/linux/terminal/cp437.h"
#include "platform/linux/terminal/host_console.h"
#include "platform/linux/terminal/standard_output_text.h"
#include "platform/video.h"

namespace platform {
namespace {

constexpr uint8_t kBell = 0x07;

std::string all_written;  // CP437, for the tests
std::string pending;      // plain text waiting for the terminal to be given back

std::string PlainText(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (static_cast<uint8_t>(ch) == kBell) continue;
    plain += ch;
  }
  return host::Cp437ToUtf8(plain, false);
}

}  // namespace

void WriteStandardOutput(const std::string& text) {
  all_written += text;
  for (char ch : text) {
    if (static_cast<uint8_t>(ch) == kBell) {
      Sound(800);
      NoSound();
    } else {
      WriteChar(static_cast<uint8_t>(ch));
    }
  }
  if (host::ConsoleOnTerminal()) {
    pending += PlainText(text);
  } else {
    host::WriteStandardStream(PlainText(text));
  }
}

namespace host {

void EmitPendingStandardOutput() {
  // No allocation and no freeing here: this runs in signal handlers too.
  if (!pending.empty()) WriteStandardStream(pending);
  pending.clear();
  EmitPendingSysopNotes();
}

std::string StandardOutputText() {
  return all_written;
}

void ResetStandardOutput() {
  all_written.clear();
  pending.clear();
}

const PowerOnReset at_power_on{ResetStage::kMachine, &ResetStandardOutput};

}  // namespace host
}  // namespace platform
