// WriteText on typical menu lines: pipe codes, "@X" colour codes and macros, expanded and
// written to the local screen in local mode. Reported as lines and input characters per
// second, with the expansion alone next to it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kit/console/emulator.h"
#include "kit/core/bbs_records.h"
#include "kit/core/settings.h"
#include "kit/output/colour_codes.h"
#include "kit/output/macros.h"
#include "kit/output/writers.h"
#include "platform/linux/testing/boot_hooks.h"
#include "platform/video.h"

namespace {

// A pipe code takes two digits, so "|141" is colour 14 followed by the text "1". The last line has
// no codes and shows what plain text costs.
const std::vector<std::string> kMenu = {
    "|15[|141|15] |07Latest news from the board           @X1E New! @X07",
    "|15[|142|15] |07Files of the week                    |08(|0712|08)",
    "|15[|143|15] |07Rules and etiquette",
    "@X0BWelcome back, @USERNAME@ from @LOCATION@!",
    "|11You have |15@TIMELEFT@|11 minutes left today, node @NODENR@ at @BAUD@.",
    "@X4F Sysop: @SYSOP@ @X07 @BOARDNAME@ - @BBSLOCATION@",
    "|07Select a bulletin (|151|07-|1510|07) or |15Esc|07 to quit: ",
    "Plain text without any codes at all, just a line of the menu screen.",
};

// Gives the macros fixed values, so each run expands the menu to the same names and numbers.
void Prepare() {
  using namespace vaskor;
  platform::host::test::Boot();
  LocalMode = true;
  AnsiEnabled = true;
  DoorInfo.SetUserName("Ada Quill");
  DoorInfo.SetUserLocation("Lowtown, Fenland");
  DoorInfo.SetTimeLeft(42);
  DoorInfo.SetNodeNumber(1);
  BbsConfig.SetSysopName("Mara Sysop");
  BbsConfig.SetBoardName("The Quiet Harbour");
  BbsConfig.SetBbsLocation("Port Ellis");
  platform::SetWindow(1, 1, 80, 25);
  EmulatorReset();
}

// Counts the raw lines before expansion; the line ends that WriteLine adds are not included.
std::size_t MenuCharacters() {
  std::size_t n = 0;
  for (const std::string& line : kMenu) n += line.size();
  return n;
}

void BM_WriteLineMenu(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    for (const std::string& line : kMenu) vaskor::WriteLine(line);
  }
  // An item is one menu line, so 1000 iterations count as 8000 items.
  state.SetItemsProcessed(state.iterations() * kMenu.size());
  state.SetBytesProcessed(state.iterations() * MenuCharacters());
  state.SetLabel("items: lines, bytes: input characters");
}
BENCHMARK(BM_WriteLineMenu);

// Uses the same lines and counts as BM_WriteLineMenu, so the gap between the two results is
// roughly the cost of writing rather than expanding.
void BM_ExpandMenu(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    for (const std::string& line : kMenu) {
      // The expanders change the string in place, so each round needs a fresh copy; otherwise
      // later rounds would find no codes left. The copy is part of the measured time.
      std::string work = line;
      // With this order, text that a macro inserts is still scanned for colour codes but no longer
      // for pipe codes.
      vaskor::ExpandPipeCodes(work);
      vaskor::ExpandMacros(work);
      vaskor::ExpandColourCodes(work);
      // Nothing else reads the result, so without this the compiler could drop the work being
      // timed.
      benchmark::DoNotOptimize(work);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMenu.size());
  state.SetBytesProcessed(state.iterations() * MenuCharacters());
  state.SetLabel("items: lines, bytes: input characters");
}
BENCHMARK(BM_ExpandMenu);

}  // namespace
