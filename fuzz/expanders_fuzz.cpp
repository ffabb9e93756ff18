// Fuzzes the three in-text code expanders and the writer that runs them: any text, with
// or without ANSI, must expand without a fault and never past 255 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/core/bbs_records.h"
#include "kit/core/settings.h"
#include "kit/output/colour_codes.h"
#include "kit/output/macros.h"
#include "kit/output/writers.h"
#include "platform/short_string.h"
#include "platform/video.h"
// The fuzzers are tests: they reach the platform's test hooks as the tests do.
#include "platform/linux/testing/test_hooks.h"

namespace {

void CheckShort(const std::string& text) {
  if (text.size() > platform::kShortStringMax) std::abort();
}

// Record fields long enough to push expansions past the limit.
void FillRecords() {
  using namespace vaskor;
  DoorInfo.SetUserName(std::string(30, 'U'));
  DoorInfo.SetUserLocation("@X1F@USERNAME@|07");
  DoorInfo.SetRatioType(9);
  DoorInfo.SetComputerType(2);
  BbsConfig.SetSysopName(std::string(200, 'S'));
  BbsConfig.SetBbsLocation("|51@X91");
  BbsConfig.SetColourSequence1("\x1b[0;1;32m");
  BbsConfig.SetColourSequence2("@X1F|07@");
  BbsHomeDir = "/nonexistent-quendril-home/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    platform::SetWindow(1, 1, 80, 25);
    FillRecords();
    platform::host::SetTestClock(2026, 12, 23, 12, 0, 0);  // the bell's delays pass at once
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  vaskor::AnsiEnabled = (data[0] & 1) != 0;
  vaskor::LocalMode = true;  // no port: the clear-screen macro writes to the local side only
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  platform::CutShort(text);

  for (void (*expand)(std::string&) :
       {vaskor::ExpandPipeCodes, vaskor::ExpandMacros, vaskor::ExpandColourCodes}) {
    std::string alone = text;
    expand(alone);
    CheckShort(alone);
  }

  std::string work = text;
  vaskor::ExpandPipeCodes(work);
  CheckShort(work);
  vaskor::ExpandMacros(work);
  CheckShort(work);
  vaskor::ExpandColourCodes(work);
  CheckShort(work);

  vaskor::WriteLine(text);  // the whole writer too

  return 0;
}
