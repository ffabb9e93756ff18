/*
 * Brackets a door's run between a start-up and a shutdown. StartDoor installs DoorShutdown as the
 * exit procedure, loads the node's records between the two command line passes, then settles on a
 * local call or opens the port. The endings here finish in platform::Halt, leaving the clean-up to
 * DoorShutdown. The loaded flags, LocalMode and the port and modem handles tell the shutdown how
 * far start-up came.
 */
#include "kit/core/door.h"

#include <string>

#include "comm/port_layer.h"
#include "kit/console/control_characters.h"
#include "kit/console/text_helpers.h"
#include "kit/core/bbs_files.h"
#include "kit/core/bbs_records.h"
#include "kit/core/call_endings.h"
#include "kit/core/key_input.h"
#include "kit/core/settings.h"
#include "kit/core/shared_text_file.h"
#include "kit/core/time_limit.h"
#include "kit/output/colour_codes.h"
#include "kit/shell/exit_codes.h"
#include "kit/sysop/status_bar.h"
#include "modem/modem.h"
#include "platform/console_output.h"
#include "platform/runtime.h"
#include "platform/sysop_console.h"
#include "platform/sysop_notes.h"
#include "platform/video.h"

namespace vaskor {

namespace {

constexpr uint8_t kMonochromeMode = 7;
// At 1675/92 ticks a second, 10 ticks last about 0.55 seconds.
constexpr uint16_t kShutdownDrainTicks = 10;
constexpr int kComPortCount = 8;

platform::ExitProcedure PreviousExitProc = nullptr;

// The loaded flags keep a record that was never read, blank or holding only default colours, from
// being written over the BBS's file.
void WriteRecordsBack() {
  if (DoorInfoLoaded) {
    if (TimeLimitEnforced) DoorInfo.SetTimeLeft(MinutesLeft());
    SaveDoorInfo();
  }
  if (BbsConfigLoaded) SaveBbsConfig();
}

// Queued output gets about half a second to reach a caller who is still there.
void ClosePortAtEnd() {
  if (LocalMode || PortHandle == nullptr) return;
  if (CarrierDetect(PortHandle) && !TransmitterEmpty(PortHandle))
    WaitOutputEmpty(PortHandle, kShutdownDrainTicks);
  FlushInput(PortHandle);
  CloseDoorPort();
  if (ModemHandle != nullptr) ReleaseModem(ModemHandle);
}

// A caller on a wired line gets nothing of a local call: the sysop learns why at once.
void NoteLineUnused() {
  std::string unread;
  if (!DoorInfoLoaded) unread = DoorInfoFileName();
  if (!BbsConfigLoaded) unread += (unread.empty() ? "" : " and ") + BbsConfigFileName();
  for (int com = 1; com <= kComPortCount; ++com) {
    const std::string wiring = platform::ComWiring(com);
    if (wiring.empty()) continue;
    platform::NoteForSysop("COM" + std::to_string(com) + " is wired (" + wiring +
                           ") but the call runs as a local call, as " + unread +
                           (DoorInfoLoaded || BbsConfigLoaded ? " was" : " were") +
                           " not read: the caller on it gets nothing");
  }
}

void RestoreLocalScreen() {
  if (platform::GetVideoMode() != SavedVideoMode) platform::SetVideoMode(SavedVideoMode, false);
  platform::SetTextAttr(SavedTextAttr);
  RestoreCursorShape();
}

}  // namespace

void StartDoor() {
  PreviousExitProc = platform::GetExitProc();
  // Installed before the first pass, which may already end the program; the shutdown then finds no
  // record loaded and writes none.
  platform::SetExitProc(DoorShutdown);

  SavedTextAttr = platform::GetTextAttr();
  SavedVideoMode = platform::GetVideoMode();
  if (SavedVideoMode == kMonochromeMode) MonoDisplay = true;

  // NodeNumber must be settled before the loads, because its last digit ends both file names.
  FirstCommandLinePass();
  platform::SetDirectVideo(DirectScreenWrites);
  SetBbsHomeDir();
  LoadDoorInfo();
  LoadBbsConfig();
  // LoadDoorInfo assigns LocalMode, AnsiEnabled and CallMinutes, so a switch that changes one of
  // them has to be handled after it.
  SecondCommandLinePass();
  platform::SetConsoleCall(NodeNumber, DoorInfoLoaded ? DoorInfo.UserName() : "");

  if (MonoDisplay) {
    BarTextColour = 0;
    BarHighlightColour = 0;
    BarBackground = 15;
  }
  // One unread record is enough to force a local call, whatever the other record or the switches
  // chose.
  if (!DoorInfoLoaded || !BbsConfigLoaded) {
    NoteLineUnused();
    LocalMode = true;
    CarrierCheck = false;
  }
  if (LocalMode)
    CarrierCheck = false;
  else
    OpenDoorPort();
  if (!BbsConfigLoaded) SetDefaultColours(BbsConfig);
}

void DoorShutdown() {
  // Put back first, so that an end during the shutdown does not enter it again.
  platform::SetExitProc(PreviousExitProc);
  WriteRecordsBack();
  // The report also goes to the caller, so it must precede the closing of the port.
  if (platform::RunErrorPending()) ShowRunErrorReport();
  ClosePortAtEnd();
  FileShareMode = kDefaultShareMode;
  RestoreLocalScreen();
}

void FatalExit(uint8_t code, const std::string& message, const std::string& sysopNote) {
  platform::WriteStandardOutput("\r\n" + message + kBel + "\r\n");
  platform::WriteStandardOutput("Error code: " + std::to_string(code) + "\r\n");
  if (!sysopNote.empty()) platform::NoteForSysop(sysopNote);
  platform::Halt(code);
}

void HangUpAndExit() {
  // The modem must hang up before Halt, as the shutdown closes the port and releases the modem.
  if (!LocalMode && ModemHandle != nullptr) HangUp(ModemHandle);
  platform::Halt(kExitNormal);
}

void CloseDoorPort() {
  if (PortHandle != nullptr) ClosePort(PortHandle);
  // With the check off, CarrierLost answers false without testing the closed port.
  CarrierCheck = false;
}

void InitKitCore() {
  TwoMinuteWarned = false;
  MinutesWereLeft = false;
  CallerOutputDropped = false;
  CallEnding = false;
}

void ResetKitCore() {
  InitKitCore();
  PreviousExitProc = nullptr;
}

void SetDefaultColours(BbsConfigRecord& config) {
  auto sequence = [](uint8_t attribute) { return AttributeSequence(attribute) + "m"; };
  config.SetColourSequence1(sequence(7));
  config.SetColourSequence2(sequence(9));
  config.SetColourSequence3(sequence(15));
  config.SetColourSequence4(sequence(1));
  config.SetSysopChatColour(sequence(14));
  config.SetUserChatColour(sequence(11));
}

}  // namespace vaskor
