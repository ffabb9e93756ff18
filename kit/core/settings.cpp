/*
 * Holds the kit's settings as plain globals, and one function that gives them their starting
 * values again. Each value stands twice, so a new setting or a changed default has to go into both
 * places, or a run after a reset would start differently from a fresh one.
 */
#include "kit/core/settings.h"

#include "kit/core/bbs_records.h"

namespace vaskor {

bool AnsiEnabled = false;
// While this is true, KeyAvailable and WaitKey leave the port unread, even with PortHandle set.
bool LocalMode = true;
bool CarrierCheck = true;
bool QuietMode = false;
bool TimeLimitEnforced = true;
bool InternalAnsi = false;
bool DirectScreenWrites = true;
bool MonoDisplay = false;
bool DoorInfoLoaded = false;
bool BbsConfigLoaded = false;
uint8_t NodeNumber = 0;
std::string BbsHomeDir;
std::string DoorTitle;
bool UsingUart = true;
PortRecord* PortHandle = nullptr;
ModemRecord* ModemHandle = nullptr;
uint8_t SavedTextAttr = 7;
uint8_t SavedVideoMode = 3;

bool PipeCodesEnabled = true;
bool MacrosEnabled = true;
bool ColourCodesEnabled = true;

DoorInfoRecord DoorInfo;
BbsConfigRecord BbsConfig;

void ResetSettings() {
  AnsiEnabled = false;
  LocalMode = true;
  CarrierCheck = true;
  QuietMode = false;
  TimeLimitEnforced = true;
  InternalAnsi = false;
  DirectScreenWrites = true;
  MonoDisplay = false;
  DoorInfoLoaded = false;
  BbsConfigLoaded = false;
  NodeNumber = 0;
  BbsHomeDir.clear();
  DoorTitle.clear();
  UsingUart = true;
  PortHandle = nullptr;
  ModemHandle = nullptr;
  SavedTextAttr = 7;
  SavedVideoMode = 3;
  PipeCodesEnabled = true;
  MacrosEnabled = true;
  ColourCodesEnabled = true;
  // A fresh record replaces every field, so nothing loaded earlier outlives the loaded flags
  // cleared above.
  DoorInfo = DoorInfoRecord{};
  BbsConfig = BbsConfigRecord{};
}

}  // namespace vaskor
