// LocalWrite over a large ANSI screen file: colour changes, CP437 blocks, cursor placement,
// erasing and line ends, as drawing programs save them. Reported as characters per second,
// written in short-string pieces (as the writers hand them over), one character per call,
// and one character per WriteText call (as file display writes).
#include <benchmark/benchmark.h>

#include <string>

#include "kit/console/emulator.h"
#include "kit/core/settings.h"
#include "kit/output/writers.h"
#include "platform/linux/testing/boot_hooks.h"
#include "platform/video.h"

namespace {

std::string ScreenFile() {
  const std::string csi = "\x1b[";
  std::string art;
  while (art.size() < 256 * 1024) {
    art += csi + "2J" + csi + "H";
    for (int line = 0; line < 24; ++line) {
      art += csi + "0m";
      for (int block = 0; block < 10; ++block) {
        int colour = (line + block) % 8;
        art += csi + (block % 2 ? "1;" : "0;") + "3" + std::to_string(colour) + ";4" +
               std::to_string((colour + 5) % 8) + "m";
        for (int i = 0; i < 6; ++i) art += static_cast<char>(0xB0 + (line + block + i) % 48);
        art += " art ";
      }
      art += csi + "K" + "\r\n";
    }
    art += csi + "12;30H" + csi + "1;37mCentre" + csi + "s" + csi + "3A" + csi + "u" + csi + "0m";
  }
  return art;
}

void Prepare() {
  platform::host::test::Boot();
  platform::SetWindow(1, 1, 80, 25);
  vaskor::EmulatorReset();
}

void BM_LocalWriteShortStrings(benchmark::State& state) {
  const std::string art = ScreenFile();
  Prepare();
  for (auto _ : state) {
    for (std::size_t at = 0; at < art.size(); at += 255) vaskor::LocalWrite(art.substr(at, 255));
  }
  state.SetItemsProcessed(state.iterations() * art.size());
  state.SetLabel("characters");
}
BENCHMARK(BM_LocalWriteShortStrings)->Unit(benchmark::kMillisecond);

void BM_LocalWriteOneCharacterEach(benchmark::State& state) {
  const std::string art = ScreenFile();
  Prepare();
  std::string one(1, ' ');
  for (auto _ : state) {
    for (char ch : art) {
      one[0] = ch;
      vaskor::LocalWrite(one);
    }
  }
  state.SetItemsProcessed(state.iterations() * art.size());
  state.SetLabel("characters");
}
BENCHMARK(BM_LocalWriteOneCharacterEach)->Unit(benchmark::kMillisecond);

// The whole writer per character, as file display calls it, in local mode.
void BM_WriteTextOneCharacterEach(benchmark::State& state) {
  const std::string art = ScreenFile();
  Prepare();
  vaskor::LocalMode = true;
  vaskor::CarrierCheck = false;
  std::string one(1, ' ');
  for (auto _ : state) {
    for (char ch : art) {
      one[0] = ch;
      vaskor::WriteText(one);
    }
  }
  state.SetItemsProcessed(state.iterations() * art.size());
  state.SetLabel("characters");
}
BENCHMARK(BM_WriteTextOneCharacterEach)->Unit(benchmark::kMillisecond);

}  // namespace
