// The writers: one text to the local screen and the caller, after the carrier test and the
// expansion of pipe, macro and colour codes; the fixed ANSI sequences built on them; and
// the operations that throw away pending input and output.
#pragma once

#include <cstdint>
#include <string>

#include "kit/console/control_characters.h"
#include "kit/console/emulator.h"
#include "kit/core/call_endings.h"
#include "kit/core/carrier.h"
#include "kit/core/send_wait.h"
#include "kit/core/settings.h"

namespace vaskor {

// WriteText of a text that may hold codes to expand, or a bell to keep quiet.
void WriteCodedText(const std::string& text);

// Every writer's first step: a lost carrier ends the call.
inline void CheckCarrier() {
  if (CarrierLost()) EndOnCarrierLoss();
}

// WriteText of a text of one character, as a screen file's every character comes. One
// character holds no code, so unless it is a bell to keep quiet it goes to both sides as it
// is, after the carrier test, without the scan and the string views a longer text needs.
// Inline: the display loop then pays no call and saves no registers for each character.
inline void WriteText(char text) {
  if (QuietMode && text == static_cast<char>(kBel)) return WriteCodedText(std::string(1, text));
  const auto ch = static_cast<uint8_t>(text);
  CheckCarrier();
  EmulatorFeed(ch);
  if (!LocalMode) SendRemoteChar(ch);
}
inline void WriteText(const std::string& text) {
  if (text.size() != 1) return WriteCodedText(text);
  WriteText(text[0]);
}

// As WriteText, with CR LF appended after the expansion.
void WriteLine(const std::string& text);
void NewLine();
void ClearScreen();
void SaveCursor();
void RestoreCursor();
void MoveCursor(uint8_t column, uint8_t row);
// Colours through pipe codes; foreground 0..15 (20..35 blinking), background 0..7.
void SetColour(uint8_t foreground, uint8_t background);
// Colour attribute 0..15 or 128..143.
void SetForeground(uint8_t attribute);
void SetBackground(uint8_t colour);
// Decimal with a leading "0" for one digit: 7 gives "07", 100 gives "100".
std::string TwoDigits(uint16_t n);
void DiscardOutput();
void DiscardInput();
void DiscardBuffers();

}  // namespace vaskor
