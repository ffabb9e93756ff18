// The two writers. One text goes to both sides: the carrier is tested first, the pipe,
// macro and colour codes are expanded in that order, and the result reaches the local
// screen before the first byte is queued for the caller.
#include "kit/output/writers.h"

#include "comm/port_layer.h"
#include "kit/console/control_characters.h"
#include "kit/console/emulator.h"
#include "kit/core/call_endings.h"
#include "kit/core/key_input.h"
#include "kit/core/settings.h"
#include "kit/output/colour_codes.h"
#include "kit/output/macros.h"
#include "platform/short_string.h"

namespace vaskor {

namespace {

// Before start-up there is no port whose carrier could be tested.
bool CarrierPresent() {
  return PortHandle == nullptr || CarrierDetect(PortHandle);
}

void CheckCarrier() {
  if (CarrierCheck && !CarrierPresent()) EndOnCarrierLoss();
}

void Expand(std::string& work) {
  if (PipeCodesEnabled && work.find('|') != std::string::npos) ExpandPipeCodes(work);
  if (MacrosEnabled && work.find('@') != std::string::npos) ExpandMacros(work);
  if (ColourCodesEnabled && work.find('@') != std::string::npos) ExpandColourCodes(work);
}

void RemoveBells(std::string& work) {
  for (std::size_t i = work.size(); i-- > 0;) {
    if (work[i] == kBel) work.erase(i, 1);
  }
}

void Send(std::string& work) {
  if (QuietMode) RemoveBells(work);
  LocalWrite(work);
  if (LocalMode) return;
  for (char ch : work) SendRemoteChar(static_cast<uint8_t>(ch));
}

void Write(const std::string& text, bool lineEnd) {
  std::string work = platform::Short(text);
  CheckCarrier();
  Expand(work);
  if (lineEnd) {
    work += "\r\n";
    platform::CutShort(work);
  }
  Send(work);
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
