// RunProgram and the choice of the swap medium.
#include "kit/shell/swap_engine.h"

#include <cstring>

#include "kit/shell/command_resolution.h"
#include "kit/shell/swap_internal.h"
#include "platform/cpu.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/memory.h"
#include "platform/runtime.h"
#include "platform/short_string.h"

namespace vaskor {

// Runs another program from the door and, when memory is short, first arranges a place to swap the
// door out to. RunProgram resolves the name, takes off redirections, builds the child's
// environment and drops swapping if enough memory is free. PrepareSwap then measures the program's
// memory and claims EMS, XMS or a file, leaving what it chose in Swap. DoSpawn runs between two
// exchanges of the interrupt vectors. InitSwapEngine has to come before the first run, because it
// records the vectors those exchanges use.
SwapState Swap;

namespace {

constexpr uint8_t kEmsInterrupt = 0x67;
constexpr uint8_t kMultiplexInterrupt = 0x2F;

// The vectors the run-time takes over at start (divide error, NMI, Ctrl-Break, DOS, Ctrl-C,
// critical error, the floating-point emulator's, the coprocessor's): the child gets them as
// they were when the program started.
constexpr uint8_t kRuntimeVectors[] = {0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
                                       0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75};
platform::InterruptHandler startup_vectors[sizeof kRuntimeVectors] = {};

// An exchange that undoes itself: after the first call the array holds the door's own vectors, and
// the second puts them back. Calls therefore have to come in pairs.
void SwapVectors() {
  for (std::size_t i = 0; i < sizeof kRuntimeVectors; ++i) {
    platform::InterruptHandler current = platform::GetVector(kRuntimeVectors[i]);
    platform::SetVector(kRuntimeVectors[i], startup_vectors[i]);
    startup_vectors[i] = current;
  }
}

// The child's environment: every entry with a NUL after it, then one more NUL. It has to
// start on a paragraph boundary, so the heap block has room to align it. The block goes
// back to the heap however the run ends.
struct ChildEnvironment {
  void* block = nullptr;
  uint16_t blockSize = 0;
  // Points into the block at its first paragraph boundary; null means there is no environment to
  // pass. Only the block itself may be freed.
  uint8_t* start = nullptr;
  uint16_t length = 0;

  ChildEnvironment() = default;
  // A copy would free the same block a second time.
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;
  ~ChildEnvironment() { platform::HeapFree(block, blockSize); }
};

// The names ParseRedirection takes from the heap go back however the run ends.
struct RedirectionNamesHeld {
  RedirectionNamesHeld() = default;
  RedirectionNamesHeld(const RedirectionNamesHeld&) = delete;
  RedirectionNamesHeld& operator=(const RedirectionNamesHeld&) = delete;
  ~RedirectionNamesHeld() { FreeRedirectionNames(); }
};

// True with a null start when the table holds no entries; false when the text is too long or the
// heap is full.
bool BuildChildEnvironment(ChildEnvironment& environment) {
  uint32_t length = 0;
  for (uint16_t i = 0; i < EnvCount; ++i)
    if (EnvTable[i] != nullptr) length += EnvEntryLength(EnvTable[i]) + 1;
  if (length == 0) return true;
  ++length;
  // Up to 15 bytes may be lost to alignment, and the block size has to fit 16 bits.
  if (length + 15 > 0xFFFF) return false;
  environment.blockSize = static_cast<uint16_t>(length + 15);
  environment.block = platform::HeapAlloc(environment.blockSize);
  if (environment.block == nullptr) return false;
  uintptr_t base = reinterpret_cast<uintptr_t>(platform::RealPointer(0, 0));
  uintptr_t at = reinterpret_cast<uintptr_t>(environment.block);
  // Measured from real-mode address 0, since the paragraph boundary counts there. A remainder of 5
  // skips 11 bytes; a remainder of 0 skips none, thanks to the outer % 16.
  environment.start = static_cast<uint8_t*>(environment.block) + ((16 - (at - base) % 16) % 16);
  uint8_t* out = environment.start;
  for (uint16_t i = 0; i < EnvCount; ++i) {
    if (EnvTable[i] == nullptr) continue;
    uint16_t entryLength = EnvEntryLength(EnvTable[i]);
    std::memcpy(out, EnvTable[i] + 2, entryLength);
    out += entryLength;
    *out++ = 0;
  }
  *out = 0;
  environment.length = static_cast<uint16_t>(length);
  return true;
}

// DOS 2 has no unique-name call: VASKOR.SWP, VASKOR.SWQ... while the name is taken.
std::string NumberedSwapName(const std::string& directory) {
  std::string name = directory + "VASKOR.SWP";
  uint16_t attributes = 0;
  while (platform::DosGetAttributes(name, attributes) == 0) {
    std::size_t at = name.size() - 1;
    // Letters already at "Z" stay so while the one before them moves on: after VASKOR.SWZ comes
    // VASKOR.SXZ. Past the extension the step goes over the dot into the name.
    while (name[at] >= 'Z') {
      --at;
      if (name[at] == '.') --at;
    }
    ++name[at];
  }
  return name;
}

// True when the engine's code lies above the part of the program that stays resident; PrepareSwap
// refuses with -2 otherwise.
bool EngineOutsideResidentPart(uint16_t psp) {
  uint16_t loader =
      static_cast<uint16_t>(platform::ProgramImageSegment() + swap::kEngineCodeParagraph);
  return loader > psp + kResidentParagraphs;
}

bool PrepareEms(uint16_t paragraphs) {
  uint16_t segment = platform::PeekWord(0, kEmsInterrupt * 4 + 2);
  // The EMS driver carries this device name at offset 10 of its segment. It is compared before the
  // first call, because without a driver the interrupt may lead anywhere.
  if (std::memcmp(platform::RealPointer(segment, 10), "EMMXXXX0", 8) != 0) return false;
  platform::Registers regs;
  regs.ax = 0x4000;
  platform::CallInterrupt(kEmsInterrupt, regs);
  if (regs.ah() != 0) return false;
  regs = {};
  regs.ax = 0x4600;
  platform::CallInterrupt(kEmsInterrupt, regs);
  // The version comes in BCD, so this asks for EMS 3.0 or later.
  if (regs.ah() != 0 || regs.al() < 0x30) return false;
  regs = {};
  regs.ax = 0x4100;
  platform::CallInterrupt(kEmsInterrupt, regs);
  if (regs.ah() != 0) return false;
  Swap.PageFrame = regs.bx;
  regs = {};
  regs.ax = 0x4300;
  // EMS pages hold 16 KB, or 1024 paragraphs, rounded up: 1025 paragraphs take 2 pages.
  regs.bx = static_cast<uint16_t>((uint32_t{paragraphs} + 1023) / 1024);
  platform::CallInterrupt(kEmsInterrupt, regs);
  if (regs.ah() != 0) return false;
  Swap.Handle = regs.dx;
  return true;
}

bool PrepareXms(uint16_t paragraphs) {
  platform::Registers regs;
  regs.ax = 0x4300;
  platform::CallInterrupt(kMultiplexInterrupt, regs);
  // The multiplex interrupt answers 0x80 when an XMS driver is installed; only then is its entry
  // point asked for.
  if (regs.al() != 0x80) return false;
  regs = {};
  regs.ax = 0x4310;
  platform::CallInterrupt(kMultiplexInterrupt, regs);
  Swap.XmsEntry = (uint32_t{regs.es} << 16) | regs.bx;
  regs = {};
  regs.set_ah(0x09);
  // XMS allocates in KB, 64 paragraphs each, rounded up: 65 paragraphs take 2 KB.
  regs.dx = static_cast<uint16_t>((uint32_t{paragraphs} + 63) / 64);
  platform::CallXmsDriver(static_cast<uint16_t>(Swap.XmsEntry >> 16),
                          static_cast<uint16_t>(Swap.XmsEntry & 0xFFFF), regs);
  // XMS reports success as 1 in AX, unlike EMS, which puts 0 in AH.
  if (regs.ax != 1) return false;
  Swap.Handle = regs.dx;
  return true;
}

bool PrepareFile(uint16_t methods, const std::string& name, uint32_t paragraphs) {
  uint16_t attributes = (methods & kSwapHidden) ? platform::kAttrHidden : 0;
  platform::DosHandle handle = platform::kNoHandle;
  // With kSwapUniqueName the name given is only a directory, and the finished file name is needed
  // for SwapName.
  std::string fullName = name;
  uint16_t error = (methods & kSwapUniqueName)
                       ? platform::DosCreateUnique(fullName, attributes, handle)
                       : platform::DosCreate(fullName, attributes, handle);
  if (error != 0) return false;
  std::memset(Swap.SwapName, 0, sizeof Swap.SwapName);
  std::memcpy(Swap.SwapName, fullName.data(), std::min<std::size_t>(fullName.size(), 80));
  Swap.Handle = handle;
  bool remote = false;
  bool preallocate = (methods & kSwapNoPreallocate) == 0;
  // A failed query counts as a local file, so the room is still claimed.
  if (preallocate && (methods & kSwapNetworkCheck) && platform::DosIsRemote(handle, remote) == 0 &&
      remote)
    preallocate = false;
  if (!preallocate) return true;
  // Claim the room now, so that a full disk shows before anything is written.
  uint32_t position = 0;
  uint16_t done = 0;
  const uint8_t zero = 0;
  // Writing the last byte makes DOS extend the file: 2 paragraphs put it at offset 31, for a
  // length of 32. A full disk shows as a short count, not an error, hence the test of "done". The
  // last seek returns to the start for the real data.
  bool ok =
      platform::DosSeek(handle, static_cast<int32_t>(paragraphs * 16 - 1), 0, position) == 0 &&
      platform::DosWrite(handle, &zero, 1, done) == 0 && done == 1 &&
      platform::DosSeek(handle, 0, 0, position) == 0;
  if (!ok) {
    platform::DosClose(handle);
    platform::DosDelete(Swap.SwapName);
    Swap.Handle = platform::kNoHandle;
  }
  return ok;
}

}  // namespace

// Returns the kind of medium claimed, -1 when none could be had, or -2 when the engine does not
// lie beyond the resident part.
int16_t PrepareSwap(uint16_t methods, const std::string& swapName) {
  uint16_t psp = platform::DosGetPsp();
  // A memory control block is the paragraph just before the block it describes.
  Swap.ProgramMcb = static_cast<uint16_t>(psp - 1);
  Swap.EnvironmentMcb =
      static_cast<uint16_t>(platform::PeekWord(psp, platform::kPspEnvironment) - 1);
  Swap.KeptMcb = (methods & kSwapKeepEnvironment) ? Swap.EnvironmentMcb : 0;
  Swap.Method = kSwappedNone;
  if (!EngineOutsideResidentPart(psp)) return -2;

  // Everything the program owns: its own block beyond the resident part, and each further
  // block with its MCB and a header paragraph.
  uint32_t paragraphs =
      platform::PeekWord(Swap.ProgramMcb, platform::kMcbSize) - kResidentParagraphs;
  Swap.FirstBlock = swap::NextFurtherBlock(0);
  Swap.Blocks = 0;
  for (uint16_t block = Swap.FirstBlock; block != 0; block = swap::NextFurtherBlock(block)) {
    paragraphs += platform::PeekWord(block, platform::kMcbSize) + 2;
    ++Swap.Blocks;
  }
  // The casts below would wrap a larger count: 0x10005 would ask for only 5 paragraphs.
  if (paragraphs > 0xFFFF) paragraphs = 0xFFFF;

  bool xmsFirst = (methods & kSwapXmsFirst) != 0;
  for (int turn = 0; turn < 2; ++turn) {
    // Without kSwapXmsFirst turn 0 tries EMS and turn 1 XMS; with it the turns are exchanged. The
    // file comes last either way.
    bool tryXms = (turn == 0) == xmsFirst;
    if (!tryXms && (methods & kSwapEms) && PrepareEms(static_cast<uint16_t>(paragraphs))) {
      Swap.Method = kSwappedEms;
      return kSwappedEms;
    }
    if (tryXms && (methods & kSwapXms) && PrepareXms(static_cast<uint16_t>(paragraphs))) {
      Swap.Method = kSwappedXms;
      return kSwappedXms;
    }
  }
  if ((methods & kSwapFile) && PrepareFile(methods, swapName, paragraphs)) {
    Swap.Method = kSwappedFile;
    return kSwappedFile;
  }
  return -1;
}

uint16_t RunProgram(const std::string& program, const std::string& parameters, uint16_t methods,
                    uint16_t needed, bool passEnvironment) {
  InitCommandProcessor();
  FreeRedirectionNames();
  // Declared before the environment, so that the environment goes back to the heap first.
  RedirectionNamesHeld redirections;
  std::string name = program;
  std::string params = platform::Short(parameters);
  int16_t kind = FindProgram(name);
  // Adds the size of the error to the code: 0 gives kRunNotFound itself, and kPathBadName (-3)
  // gives kRunNotFound + 3.
  if (kind <= 0) return static_cast<uint16_t>(kRunNotFound - kind);
  if (kind == kProgramBatch || kind == kProgramProcessor) {
    if (CommandProcessor.empty()) return kRunNoProcessor;
    // With "/E:512 " from COMSPEC, running C:\T\A.BAT with "X" gives "/E:512 /c C:\T\A.BAT X".
    std::string batch = kind == kProgramBatch ? "/c " + name + " " : "";
    params = platform::Short(CommandProcessorArgs + batch + params);
    name = CommandProcessor;
  }
  if (params.find_first_of("<>") != std::string::npos && !ParseRedirection(params))
    return kRunBadRedirection;
  ChildEnvironment environment;
  if (passEnvironment && EnvTable != nullptr && !BuildChildEnvironment(environment))
    return kRunNoEnvironment;

  std::string swapName;
  if (methods != 0) {
    uint16_t segment = 0, largest = 0;
    // DOS cannot grant 0xFFFF paragraphs; the request fails and reports the largest free block,
    // which is what is wanted here.
    platform::DosAllocateMemory(0xFFFF, segment, largest);
    // Enough room means no swap. A "needed" of 0xFFFF is never below "largest", so it keeps the
    // swap methods on.
    if (needed < largest) {
      methods = 0;
    } else if (methods & kSwapFile) {
      std::string directory;
      if (!FindTempDir(directory)) {
        methods &= ~kSwapFile;
      } else if ((platform::DosVersion() & 0xFF) >= 3) {
        // From DOS 3 on the system picks the file name itself, so only the directory is handed
        // over.
        methods |= kSwapUniqueName;
        swapName = directory;
      } else {
        swapName = NumberedSwapName(directory);
      }
    }
  }
  if (methods > 0) {
    // With no environment built for the child, the program's own block is marked as the one to
    // keep.
    if (environment.start == nullptr) methods |= kSwapKeepEnvironment;
    int16_t prepared = PrepareSwap(methods, swapName);
    // -1 becomes 257 and -2 becomes 258.
    if (prepared < 0) return static_cast<uint16_t>(256 - prepared);
  } else {
    Swap.Method = kSwappedNone;
  }
  // Comes after the last early return, so no failure above can leave the door running with the
  // start-up vectors.
  SwapVectors();
  uint16_t result = DoSpawn(methods, name, params, environment.length, environment.start,
                            RedirectionNames[kRedirectInput], RedirectionNames[kRedirectOutput],
                            RedirectionNames[kRedirectError]);
  SwapVectors();
  return result;
}

void ResetSwapEngine() {
  Swap = SwapState{};
  for (platform::InterruptHandler& vector : startup_vectors) vector = nullptr;
  swap::ResetMedium();
  swap::ResetSpawn();
}

void InitSwapEngine() {
  Swap = SwapState{};
  // Set apart from the fresh state, so that no file counts as open before PrepareFile creates one.
  Swap.Handle = platform::kNoHandle;
  // Whatever the vectors hold at this moment is what each child will get.
  for (std::size_t i = 0; i < sizeof kRuntimeVectors; ++i)
    startup_vectors[i] = platform::GetVector(kRuntimeVectors[i]);
}

}  // namespace vaskor
