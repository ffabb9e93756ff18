// The emulator's parser: a character-at-a-time state machine over ANSI X3.64 control
// sequences (ESC "[" parameters final). Anything it cannot read is shown as the text that
// followed the ESC, from a memory of at most ten characters.
#include "kit/console/emulator.h"

#include "kit/console/control_characters.h"
#include "kit/console/emulator_state.h"
#include "platform/video.h"

namespace vaskor {

namespace emulator {

State state;

void WritePending() {
  for (uint8_t i = 0; i < state.pendingCount; ++i) platform::WriteChar(state.pending[i]);
}

}  // namespace emulator

namespace {

using emulator::ParserState;
using emulator::state;

// A line scrolled in at the bottom takes the attribute of the LF: keep its background black.
void WriteLineFeed() {
  uint8_t attribute = platform::GetTextAttr();
  platform::SetTextAttr(attribute & 0x0F);
  platform::WriteChar(kLf);
  platform::SetTextAttr(attribute);
}

// The ESC itself is never remembered, nor a control: what it does needs nothing pending, so
// the memory is cleared first and the console's call is the last step.
void FeedText(uint8_t ch) {
  state.pendingCount = 0;
  switch (ch) {
    case kEsc:
      state.parser = ParserState::AfterEscape;
      return;
    case kLf:
      return WriteLineFeed();
    case kFf:
      return platform::ClearWindow();
    case kBel:
      return LocalBeep();
    default:
      return platform::WriteChar(ch);
  }
}

void Abandon() {
  emulator::WritePending();
  EmulatorReset();
}

// The final character: the sequence runs, then the parser waits for text again.
void Finish(uint8_t f) {
  emulator::RunSequence(f);
  EmulatorReset();
}

void FeedSequence(uint8_t ch) {
  if (ch >= '0' && ch <= '9') {
    emulator::ParameterText& text = state.text[state.parameterCount - 1];
    if (text.length < emulator::kMaxDigits) text.digits[text.length++] = static_cast<char>(ch);
    state.parser = ParserState::InNumber;
  } else if (ch == '=' || ch == '?') {
    // private-mode markers: read over
  } else if (ch == ';') {
    if (state.parser == ParserState::AfterSemicolon) return Abandon();
    state.parser = ParserState::AfterSemicolon;
    if (++state.parameterCount > emulator::kMaxParameters) return Abandon();
  } else {
    Finish(ch);
  }
}

// The parser's step for everything but a plain character: out of line, so that the plain
// character's path saves and restores no registers. Inline, the 1 MiB bulletin costs 1.3
// instructions a byte more (947.6 against 946.3, bench/door_figures.py --instructions).
[[gnu::noinline]] void StepParser(uint8_t ch) {
  if (state.pendingCount < emulator::kMaxPending) state.pending[state.pendingCount++] = ch;
  switch (state.parser) {
    case ParserState::Text:
      FeedText(ch);
      break;
    case ParserState::AfterEscape:
      if (ch == '[') {
        state.parser = ParserState::AfterBracket;
      } else {
        Abandon();  // shows ch alone; the ESC is dropped
      }
      break;
    case ParserState::AfterBracket:
    case ParserState::AfterSemicolon:
    case ParserState::InNumber:
      FeedSequence(ch);
      break;
  }
}

}  // namespace

void EmulatorReset() {
  state.parser = ParserState::Text;
  state.pendingCount = 0;
  state.parameterCount = 1;
  for (uint8_t i = 0; i < emulator::kMaxParameters; ++i) {
    state.text[i].length = 0;
    state.missing[i] = false;
  }
}

void ResetEmulatorState() {
  state = emulator::State{};
}

void EmulatorFeed(uint8_t ch) {
  // Most of a screen file: a character above the controls, outside a sequence. Nothing is
  // pending between sequences, so there is nothing to remember or forget.
  if (state.parser == ParserState::Text && ch > kEsc) {
    platform::WriteChar(ch);
    return;
  }
  StepParser(ch);
}

void LocalWrite(std::string_view text) {
  for (char ch : text) EmulatorFeed(static_cast<uint8_t>(ch));
}

}  // namespace vaskor
