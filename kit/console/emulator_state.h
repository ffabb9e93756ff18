// The emulator's state, shared by the parser, the sequence actions and the SGR arithmetic.
// Internal to kit/console.
#pragma once

#include <cstdint>

namespace vaskor::emulator {

inline constexpr uint8_t kMaxPending = 10;    // characters remembered after an ESC
inline constexpr uint8_t kMaxParameters = 5;  // parameters of one sequence
inline constexpr uint8_t kMaxDigits = 5;      // digits kept of one parameter
inline constexpr uint8_t kScreenWidth = 80;   // fixed sizes the erase operations use
inline constexpr uint8_t kScreenHeight = 25;

enum class ParserState : uint8_t {
  Text = 0,            // ordinary characters
  AfterEscape = 1,     // ESC read
  AfterBracket = 2,    // ESC "[" read
  AfterSemicolon = 3,  // just after ";"
  InNumber = 4,        // inside a parameter's digits
};

struct ParameterText {
  uint8_t length = 0;
  char digits[kMaxDigits] = {};
};

struct State {
  ParserState parser = ParserState::Text;
  uint8_t pendingCount = 0;
  uint8_t pending[kMaxPending] = {};
  ParameterText text[kMaxParameters];
  int16_t value[kMaxParameters] = {};
  bool missing[kMaxParameters] = {};
  uint8_t parameterCount = 1;  // 1 plus the ";" read so far
  bool bold = false, blink = false, reverse = false;
  uint8_t savedColumn = 1, savedRow = 1;
};

extern State state;

// Runs the sequence whose final character is f (parameters still as texts).
void RunSequence(uint8_t f);
// ED and EL with their (already defaulted) parameter.
void EraseInDisplay(int16_t mode);
void EraseInLine(int16_t mode);
// Applies one SGR parameter to the console's current attribute.
void ApplyRendition(int16_t v);
// Writes every pending character to the console as it is.
void WritePending();

}  // namespace vaskor::emulator
