// Hooks for tests of the kit and the platform: a replaced clock, a Halt that throws instead
// of ending the process, keys put into the BIOS keyboard buffer, and the local screen and
// standard output read back as text. The parts that give them declare them in their own
// headers; the screen's readers are here. Kit code never includes this header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/machine/speaker.h"
#include "platform/linux/machine/typed_keys.h"
#include "platform/linux/runtime/test_clock.h"
#include "platform/linux/runtime/throwing_halt.h"
#include "platform/linux/terminal/standard_output_text.h"

namespace platform::host {

// --- The screen and standard output ----------------------------------------------------
// One row of the screen (1-based) as its CP437 characters, trailing blanks removed.
std::string ScreenLine(uint8_t row);
// All rows joined by "\n", trailing blanks of each row and trailing empty rows removed.
std::string ScreenText();
uint8_t ScreenAttribute(uint8_t column, uint8_t row);
// Whole-screen cursor position, 1-based.
uint8_t CursorColumn();
uint8_t CursorRow();
bool CursorVisible();

}  // namespace platform::host
