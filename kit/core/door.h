// The kit's frame around a door: the start-up a door calls once, the shutdown that runs at
// every end of the program, and the ways to end it with a message and an exit code (the
// exit code is how the BBS learns how the door ended).
#pragma once

#include <cstdint>
#include <string>

#include "kit/shell/exit_codes.h"

namespace vaskor {

struct BbsConfigRecord;

void StartDoor();
void DoorShutdown();
// The message and "Error code: <code>" on standard output, then, when given, the reason for
// the sysop on standard error, and the end with that code.
[[noreturn]] void FatalExit(uint8_t code, const std::string& message,
                            const std::string& sysopNote = "");
[[noreturn]] void CommandLineError(uint8_t code);
[[noreturn]] void HangUpAndExit();
void CloseDoorPort();
void InitKitCore();
// InitKitCore, and no shutdown installed (for tests that start clean).
void ResetKitCore();

// The two passes over the command line: the first before the BBS files are read ("-?", "-D",
// "-N", "-Q"), the second after them ("-A", "-C", "-I", "-L", "-T").
void FirstCommandLinePass();
void SecondCommandLinePass();
[[noreturn]] void ShowSwitchHelp();

// Remote mode: the driver, the port with its buffers and flow control, the modem record.
void OpenDoorPort();
// The interrupt vector of a hardware IRQ line (2 to 15), or 0 for any other line.
uint8_t IrqVector(uint8_t irq);

// The colours a board without its configuration file gets for the colour pipe codes and the
// chat.
void SetDefaultColours(BbsConfigRecord& config);

// The report of a trapped run-time error, to both sides.
std::string RunErrorCategory(uint8_t code);
std::string RunErrorDescription(uint8_t code);
std::string RunErrorLine(uint8_t code, uint16_t segment, uint16_t offset);
void ShowRunErrorReport();

}  // namespace vaskor
