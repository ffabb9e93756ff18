// The kit's process-wide settings, with their values before start-up.
#pragma once

#include <cstdint>
#include <string>

namespace vaskor {

struct PortRecord;
struct ModemRecord;

extern bool AnsiEnabled;         // false
extern bool LocalMode;           // true
extern bool CarrierCheck;        // true
extern bool QuietMode;           // false
extern bool TimeLimitEnforced;   // true
extern bool InternalAnsi;        // false
extern bool DirectScreenWrites;  // true
extern bool MonoDisplay;         // false
extern bool DoorInfoLoaded;      // false
extern bool BbsConfigLoaded;     // false
extern uint8_t NodeNumber;       // 0
extern std::string BbsHomeDir;   // empty; at most 79 characters
extern std::string DoorTitle;    // empty
extern bool UsingUart;
extern PortRecord* PortHandle;    // null
extern ModemRecord* ModemHandle;  // null
extern uint8_t SavedTextAttr;
extern uint8_t SavedVideoMode;

// The writers' code switches.
extern bool PipeCodesEnabled;    // true
extern bool MacrosEnabled;       // true
extern bool ColourCodesEnabled;  // true

// Every setting back to its value before start-up, the records empty (for tests that start
// clean).
void ResetSettings();

}  // namespace vaskor
