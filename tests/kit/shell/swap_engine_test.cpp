// The swap engine: the door's memory written out to each medium and given back byte for
// byte, the medium chosen, and the result words.
#include "kit/shell/swap_engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kit/shell/command_resolution.h"
#include "platform/cpu.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/linux/terminal/host_console.h"
#include "platform/linux/testing/dos_test_hooks.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/memory.h"
#include "tests/kit/shell/dos_tree.h"
#include "tests/support/standard_stream.h"

namespace vaskor {
namespace {

using testing::DosTree;

// The door's memory as the engine must give it back: the MCB chain up to the first free
// block after the door, and the contents of every block the door owns.
struct DoorMemory {
  std::vector<uint8_t> bytes;
  bool operator==(const DoorMemory&) const = default;
};

// withFreeHeap false: the heap's free blocks are left out (read as zeros), since a run may
// use them for the child's environment and the redirection names.
DoorMemory Snapshot(bool withFreeHeap = true) {
  DoorMemory memory;
  uint16_t psp = platform::DosGetPsp();
  uint16_t segment = 0, offset = 0;
  platform::DosListOfLists(segment, offset);
  uint16_t at = platform::PeekWord(segment, offset - 2);
  while (true) {
    uint8_t type = platform::PeekByte(at, platform::kMcbType);
    uint16_t owner = platform::PeekWord(at, platform::kMcbOwner);
    uint16_t size = platform::PeekWord(at, platform::kMcbSize);
    const uint8_t* mcb = platform::RealPointer(at, 0);
    memory.bytes.insert(memory.bytes.end(), mcb, mcb + 5);
    if (owner == psp) {
      const uint8_t* data = platform::RealPointer(at + 1, 0);
      std::size_t start = memory.bytes.size();
      memory.bytes.insert(memory.bytes.end(), data, data + uint32_t{size} * 16);
      if (!withFreeHeap && at + 1 == psp) {
        for (auto [linear, bytes] : platform::host::HeapFreeBlocks())
          std::memset(memory.bytes.data() + start + (linear - uint32_t{psp} * 16), 0, bytes);
      }
    }
    if (type != platform::kMcbMiddle) break;
    at = static_cast<uint16_t>(at + size + 1);
  }
  return memory;
}

class SwapEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Program("BIN/EXIT3.COM", "exit 3");
    tree.Program("BIN/BREAK.COM", "kill -INT $$");
    tree.Program("BIN/ECHO.EXE", "echo \"$@\"");
    tree.Directory("SWAP");
    tree.Set("COMSPEC=Z:\\COMMAND.COM");
    tree.Enter("");
    InitCommandResolution();
    InitSwapEngine();
    platform::host::ConfigureEms(-1);
    platform::host::ConfigureXms(-1);
    SetEnvString("TMP=D:\\SWAP");
    // The door's state: heap blocks, and a DOS block of its own beyond the program block.
    for (int i = 0; i < 20; ++i) {
      auto* block = static_cast<uint8_t*>(platform::HeapAlloc(5000));
      ASSERT_NE(block, nullptr);
      for (int j = 0; j < 5000; ++j) block[j] = static_cast<uint8_t>(i * 7 + j);
    }
    uint16_t segment = 0, largest = 0;
    ASSERT_EQ(platform::DosAllocateMemory(0x300, segment, largest), 0);
    for (uint32_t j = 0; j < 0x300 * 16; ++j)
      platform::RealPointer(segment, 0)[j] = static_cast<uint8_t>(j * 13);
  }
  // The door's memory after one run without swapping, which leaves in the heap's free space
  // what every run leaves there (the child's environment was built and freed).
  DoorMemory Settled() {
    EXPECT_EQ(RunProgram("D:\\BIN\\EXIT3.COM", "", 0, 0, true), 3);
    return Snapshot();
  }
  bool SwapDirectoryEmpty() { return std::filesystem::is_empty(tree.Host("SWAP")); }
  DosTree tree;
};

struct MediumCase {
  int32_t ems, xms;
  uint16_t methods;
  uint8_t used;
};

TEST_F(SwapEngine, EachMediumGivesTheDoorBackByteForByte) {
  const MediumCase cases[] = {
      {1024, -1, kSwapEms | kSwapXms | kSwapFile, kSwappedEms},
      {-1, 1024, kSwapEms | kSwapXms | kSwapFile, kSwappedXms},
      {-1, -1, kSwapEms | kSwapXms | kSwapFile, kSwappedFile},
      {-1, -1, kSwapFile | kSwapNoPreallocate, kSwappedFile},
  };
  for (const MediumCase& c : cases) {
    SCOPED_TRACE(c.used);
    platform::host::ConfigureEms(c.ems);
    platform::host::ConfigureXms(c.xms);
    DoorMemory before = Settled();
    EXPECT_EQ(RunProgram("D:\\BIN\\EXIT3.COM", "", c.methods, 0xFFFF, true), 3);
    EXPECT_EQ(Swap.Method, c.used);
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_EQ(platform::host::EmsHandlesInUse(), 0);
    EXPECT_EQ(platform::host::XmsHandlesInUse(), 0);
    EXPECT_TRUE(SwapDirectoryEmpty());
  }
}

TEST_F(SwapEngine, MediaAreTriedEmsThenXmsUnlessXmsFirst) {
  struct OrderCase {
    int32_t ems, xms;
    uint16_t methods;
    uint8_t used;
  } cases[] = {
      {1024, 1024, kSwapEms | kSwapXms, kSwappedEms},
      {1024, 1024, kSwapEms | kSwapXms | kSwapXmsFirst, kSwappedXms},
      {1024, -1, kSwapEms | kSwapXms | kSwapXmsFirst, kSwappedEms},
      {0, 1024, kSwapEms | kSwapXms, kSwappedXms},    // EMS full
      {1024, 0, kSwapXms | kSwapFile, kSwappedFile},  // XMS full, EMS not allowed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.methods);
    platform::host::ConfigureEms(c.ems);
    platform::host::ConfigureXms(c.xms);
    EXPECT_EQ(RunProgram("D:\\BIN\\EXIT3.COM", "", c.methods, 0xFFFF, false), 3);
    EXPECT_EQ(Swap.Method, c.used);
  }
}

TEST_F(SwapEngine, ResultWordsForWhatGoesWrongBeforeTheChild) {
  DoorMemory before = Snapshot(false);
  EXPECT_EQ(RunProgram("D:\\BIN\\EXIT3.COM", "", kSwapEms | kSwapXms, 0xFFFF, true), kRunNoMedium);
  EXPECT_EQ(RunProgram("D:\\BIN\\NOPE.COM", "", kSwapFile, 0xFFFF, true), kRunNotFound);
  EXPECT_EQ(RunProgram("D:\\BIN\\*.COM", "", kSwapFile, 0xFFFF, true), kRunNotFound + 3);
  EXPECT_EQ(RunProgram("D:\\BIN\\EXIT3.COM", "x >", kSwapFile, 0xFFFF, true), kRunBadRedirection);
  EXPECT_EQ(RunProgram("D:\\BIN\\EXIT3.COM", "<D:\\NOPE.TXT", kSwapFile, 0xFFFF, true),
            kRunBadRedirection + 2);
  EXPECT_TRUE(Snapshot(false) == before);
  EXPECT_TRUE(SwapDirectoryEmpty());
  // No command processor for a batch file or a shell.
  tree.File("BIN/JOB.BAT", "exit 0");
  CommandProcessor.clear();
  SetEnvString("COMSPEC=D:\\NONE.COM");
  SetEnvString("PATH=D:\\BIN");
  EXPECT_EQ(RunProgram("", "", kSwapFile, 0xFFFF, true), kRunNoProcessor);
  EXPECT_EQ(RunProgram("JOB", "", kSwapFile, 0xFFFF, true), kRunNoProcessor);
}

TEST_F(SwapEngine, AMediumThatFailsWhileWritingIsGivenBack) {
  DoorMemory before = Settled();
  platform::host::ConfigureEms(1024);
  platform::host::FailEmsMapAfter(3);
  EXPECT_EQ(RunProgram("D:\\BIN\\EXIT3.COM", "", kSwapEms, 0xFFFF, true), kRunWriteFailed);
  EXPECT_EQ(platform::host::EmsHandlesInUse(), 0);
  platform::host::ConfigureEms(-1);
  platform::host::ConfigureXms(1024);
  platform::host::FailXmsMoveAfter(2);
  EXPECT_EQ(RunProgram("D:\\BIN\\EXIT3.COM", "", kSwapXms, 0xFFFF, true), kRunWriteFailed);
  EXPECT_EQ(platform::host::XmsHandlesInUse(), 0);
  EXPECT_TRUE(Snapshot() == before);
}

void DoorsBreakHandler() {}

TEST_F(SwapEngine, ExitCodeAndCtrlBreakMakeTheWord) {
  platform::SetVector(0x23, DoorsBreakHandler);  // the door's own, back after each run
  EXPECT_EQ(RunProgram("D:\\BIN\\EXIT3.COM", "", kSwapFile, 0xFFFF, true), 3);
  EXPECT_EQ(RunProgram("D:\\BIN\\BREAK.COM", "", kSwapFile, 0xFFFF, true), 256);
  EXPECT_EQ(RunProgram("D:\\BIN\\EXIT3.COM", "", 0, 0, true), 3);  // without swapping
  EXPECT_EQ(platform::GetVector(0x23), DoorsBreakHandler);
}

// A handler that is told apart from every other by its number.
int last_handler = -1;
template <int N>
void NumberedHandler() {
  last_handler = N;
}
template <int... N>
constexpr std::array<platform::InterruptHandler, sizeof...(N)> NumberedHandlers(
    std::integer_sequence<int, N...>) {
  return {&NumberedHandler<N>...};
}

// The vectors the run-time takes over at start go to the child as they were when the door
// started (the door's own are back after it); every other vector stays as the door set it.
// The divide-error vector is the loader's bare return while the child runs.
TEST_F(SwapEngine, TheChildGetsTheVectorsTheDoorStartedWith) {
  enum Child { kStartups, kDoors, kLoaders };
  const struct {
    uint8_t vector;
    Child child;  // which the child finds
  } cases[] = {
      {0x00, kLoaders},  {0x01, kDoors},    {0x02, kStartups}, {0x03, kDoors},    {0x1B, kStartups},
      {0x1C, kDoors},    {0x21, kStartups}, {0x22, kDoors},    {0x23, kStartups}, {0x24, kStartups},
      {0x25, kDoors},    {0x33, kDoors},    {0x34, kStartups}, {0x35, kStartups}, {0x36, kStartups},
      {0x37, kStartups}, {0x38, kStartups}, {0x39, kStartups}, {0x3A, kStartups}, {0x3B, kStartups},
      {0x3C, kStartups}, {0x3D, kStartups}, {0x3E, kStartups}, {0x3F, kStartups}, {0x40, kDoors},
      {0x74, kDoors},    {0x75, kStartups}, {0x76, kDoors},
  };
  constexpr std::size_t kCases = sizeof cases / sizeof cases[0];
  constexpr auto kAtStart = NumberedHandlers(std::make_integer_sequence<int, kCases>{});
  constexpr auto kDoorsOwn =
      NumberedHandlers(std::integer_sequence<int, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
                                             110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120,
                                             121, 122, 123, 124, 125, 126, 127>{});
  static_assert(kDoorsOwn.size() == kCases);
  for (std::size_t i = 0; i < kCases; ++i) platform::SetVector(cases[i].vector, kAtStart[i]);
  InitSwapEngine();
  for (std::size_t i = 0; i < kCases; ++i) platform::SetVector(cases[i].vector, kDoorsOwn[i]);
  std::vector<platform::InterruptHandler> seen;
  platform::host::SetChildStartHook([&] {
    for (const auto& c : cases) seen.push_back(platform::GetVector(c.vector));
  });
  for (uint16_t methods : {uint16_t{0}, uint16_t{kSwapFile}}) {
    seen.clear();
    EXPECT_EQ(RunProgram("D:\\BIN\\EXIT3.COM", "", methods, 0xFFFF, true), 3);
    ASSERT_EQ(seen.size(), kCases);
    for (std::size_t i = 0; i < kCases; ++i) {
      const std::string where =
          "vector " + std::to_string(cases[i].vector) + ", swap methods " + std::to_string(methods);
      if (cases[i].child == kLoaders) {
        EXPECT_NE(seen[i], kAtStart[i]) << where;
        EXPECT_NE(seen[i], kDoorsOwn[i]) << where;
      } else {
        EXPECT_EQ(seen[i], cases[i].child == kStartups ? kAtStart[i] : kDoorsOwn[i]) << where;
      }
      EXPECT_EQ(platform::GetVector(cases[i].vector), kDoorsOwn[i]) << where;
    }
  }
  platform::host::SetChildStartHook({});
}

// A headless door started from a terminal (by a BBS, a script, another suite of tests) has
// that terminal as its controlling one, with someone else's job in the foreground: a child
// program run and gone leaves the foreground to that job. Here the door runs in a session
// of its own on a pseudo-terminal whose foreground is another process group.
TEST_F(SwapEngine, AHeadlessDoorLeavesItsInheritedTerminalAlone) {
  enum Exit { kLeft = 0, kNoTerminal = 10, kNoForeground = 11, kDidNotRun = 12, kTaken = 13 };
  const pid_t door = fork();
  ASSERT_GE(door, 0);
  if (door == 0) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || setsid() < 0)
      _exit(kNoTerminal);
    const int terminal = open(ptsname(master), O_RDWR);  // the session's controlling terminal
    if (terminal < 0) _exit(kNoTerminal);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      pause();
      _exit(0);
    }
    setpgid(job, job);
    signal(SIGTTOU, SIG_IGN);
    const bool foreground = tcsetpgrp(terminal, job) == 0;
    signal(SIGTTOU, SIG_DFL);
    const bool ran =
        foreground && RunProgram("D:\\BIN\\EXIT3.COM", "", kSwapFile, 0xFFFF, true) == 3;
    const bool left = tcgetpgrp(terminal) == job;
    kill(job, SIGKILL);
    _exit(!foreground ? kNoForeground : !ran ? kDidNotRun : !left ? kTaken : kLeft);
  }
  int status = 0;
  ASSERT_EQ(waitpid(door, &status, 0), door);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kLeft);
}

TEST_F(SwapEngine, ParametersEnvironmentAndRedirectionReachTheChild) {
  SetEnvString("QUENDRIL_SEEN=yes");
  EXPECT_EQ(RunProgram("D:\\BIN\\ECHO.EXE", "one two >D:\\OUT.TXT", kSwapFile, 0xFFFF, true), 0);
  EXPECT_EQ(tree.Read("OUT.TXT"), "one two\n");
  EXPECT_EQ(RunProgram("D:\\BIN\\ECHO.EXE", "three >>D:\\OUT.TXT", kSwapFile, 0xFFFF, true), 0);
  EXPECT_EQ(tree.Read("OUT.TXT"), "one two\nthree\n");
  // Through the command processor, with the kit's environment.
  EXPECT_EQ(RunProgram("", "/C echo $QUENDRIL_SEEN >D:\\ENV.TXT", kSwapFile, 0xFFFF, true), 0);
  EXPECT_EQ(tree.Read("ENV.TXT"), "yes\n");
  tree.File("BIN/JOB.BAT", "echo batch \"$1\"\nexit 4\n");
  SetEnvString("PATH=D:\\BIN");
  EXPECT_EQ(RunProgram("JOB", "arg >D:\\BAT.TXT", kSwapFile, 0xFFFF, true), 4);
  EXPECT_EQ(tree.Read("BAT.TXT"), "batch arg\n");
}

}  // namespace
}  // namespace vaskor

namespace vaskor {
namespace {

// The child gets the standard handles and nothing else the door has open.
TEST_F(SwapEngine, AChildSeesOnlyTheStandardHandles) {
  tree.File("SECRET.DAT", "door's own");
  int hidden = open(tree.Host("SECRET.DAT").c_str(), O_RDONLY);  // no close-on-exec
  ASSERT_GE(hidden, 0);
  int low = open(tree.Host("SECRET.DAT").c_str(), O_RDONLY);
  tree.Program("BIN/LSFD.COM", "ls -l /proc/self/fd/");
  EXPECT_EQ(RunProgram("D:\\BIN\\LSFD.COM", ">D:\\FDS.TXT", kSwapFile, 0xFFFF, true), 0);
  std::string listing = tree.Read("FDS.TXT");
  EXPECT_EQ(listing.find("SECRET.DAT"), std::string::npos) << listing;
  EXPECT_NE(listing.find("FDS.TXT"), std::string::npos) << listing;
  close(hidden);
  close(low);
}

// A file the door is reading shows what a child program wrote to it as soon as the child has
// ended, however little time it took (the clock stands still here).
TEST_F(SwapEngine, AFileTheDoorReadsShowsWhatAChildWroteToIt) {
  constexpr uint8_t kReadDenyNone = 0x40;
  platform::host::SetTestClock(2026, 12, 23, 12, 0, 0);
  tree.File("NOTES.TXT", "old notes");
  platform::DosHandle notes = platform::kNoHandle;
  ASSERT_EQ(platform::DosOpen("D:\\NOTES.TXT", kReadDenyNone, notes), 0);
  char bytes[16];
  uint16_t done = 0;
  ASSERT_EQ(platform::DosRead(notes, bytes, 4, done), 0);
  EXPECT_EQ(std::string(bytes, done), "old ");
  tree.Program("BIN/EDIT.COM", "printf NEW | dd of='" + tree.Host("NOTES.TXT") +
                                   "' bs=1 seek=4 conv=notrunc 2>/dev/null");
  EXPECT_EQ(RunProgram("D:\\BIN\\EDIT.COM", "", kSwapFile, 0xFFFF, true), 0);
  ASSERT_EQ(platform::DosRead(notes, bytes, sizeof bytes, done), 0);
  EXPECT_EQ(std::string(bytes, done), "NEWes");
  platform::DosClose(notes);
}

}  // namespace
}  // namespace vaskor

namespace vaskor {
namespace {

// Without an environment of its own the child inherits the door's block, which then stays.
TEST_F(SwapEngine, WithoutAChildEnvironmentTheDoorsOwnStaysInMemory) {
  SetEnvString("QUENDRIL_SEEN=kit only");
  EXPECT_EQ(
      RunProgram("D:\\BIN\\ECHO.EXE", "[$QUENDRIL_SEEN] >D:\\OUT.TXT", kSwapFile, 0xFFFF, false),
      0);
  uint16_t environment = platform::PeekWord(platform::DosGetPsp(), platform::kPspEnvironment);
  EXPECT_EQ(Swap.KeptMcb, environment - 1);
  EXPECT_EQ(tree.Read("OUT.TXT"), "[$QUENDRIL_SEEN]\n");  // no shell: the text as given
  tree.Program("BIN/SHOWENV.COM", "echo \"[$QUENDRIL_SEEN]\"");
  EXPECT_EQ(RunProgram("D:\\BIN\\SHOWENV.COM", ">D:\\OUT.TXT", kSwapFile, 0xFFFF, false), 0);
  EXPECT_EQ(tree.Read("OUT.TXT"), "[]\n");
  EXPECT_EQ(RunProgram("D:\\BIN\\SHOWENV.COM", ">D:\\OUT.TXT", kSwapFile, 0xFFFF, true), 0);
  EXPECT_EQ(tree.Read("OUT.TXT"), "[kit only]\n");
  EXPECT_EQ(Swap.KeptMcb, 0);
}

}  // namespace
}  // namespace vaskor

namespace vaskor {
namespace {

TEST_F(SwapEngine, ResultWordsOfDosAndOfTheEngineItself) {
  DoorMemory before = Snapshot(false);
  tree.File("BIN/TEXT.COM", "not a program");
  chmod(tree.Host("BIN/TEXT.COM").c_str(), 0755);
  tree.File("BIN/LOCKED.COM", "#!/bin/sh\n");
  chmod(tree.Host("BIN/LOCKED.COM").c_str(), 0644);
  EXPECT_EQ(RunProgram("D:\\BIN\\TEXT.COM", "", kSwapFile, 0xFFFF, true), kRunExecFailed + 11);
  EXPECT_EQ(RunProgram("D:\\BIN\\LOCKED.COM", "", kSwapFile, 0xFFFF, true), kRunExecFailed + 5);
  EXPECT_TRUE(Snapshot(false) == before);
  EXPECT_TRUE(SwapDirectoryEmpty());

  // A method that was never prepared.
  Swap.Method = kSwappedNone;
  EXPECT_EQ(DoSpawn(kSwapFile, "D:\\BIN\\EXIT3.COM", "", 0, nullptr, nullptr, nullptr, nullptr),
            kRunBadMethod);
  // A block that went away between preparing and writing.
  platform::host::ConfigureXms(1024);
  uint16_t extra = 0, largest = 0;
  ASSERT_EQ(platform::DosAllocateMemory(0x40, extra, largest), 0);
  ASSERT_EQ(PrepareSwap(kSwapXms | kSwapKeepEnvironment, ""), kSwappedXms);
  ASSERT_EQ(platform::DosFreeMemory(extra), 0);
  EXPECT_EQ(DoSpawn(kSwapXms, "D:\\BIN\\EXIT3.COM", "", 0, nullptr, nullptr, nullptr, nullptr),
            kRunBlockLost);
  EXPECT_EQ(platform::host::XmsHandlesInUse(), 0);
}

}  // namespace
}  // namespace vaskor

namespace vaskor {
namespace {

// A door that cannot be read back ends with 255, whatever the medium (the memory is gone
// then: one run per test).
uint8_t HaltCodeOf(const std::string& program, uint16_t methods) {
  platform::host::ThrowOnHalt(true);
  try {
    RunProgram(program, "", methods, 0xFFFF, true);
  } catch (const platform::host::HaltCalled& halt) {
    return halt.code;
  }
  return 0;
}

TEST_F(SwapEngine, EmsThatFailsWhileReadingBackEndsTheDoorWith255) {
  platform::host::ConfigureEms(1024);
  platform::host::FailEmsMapAfter(20);  // the 17 pages written, then the second read back
  EXPECT_EQ(HaltCodeOf("D:\\BIN\\EXIT3.COM", kSwapEms), 255);
  EXPECT_EQ(platform::host::EmsHandlesInUse(), 0);
}

TEST_F(SwapEngine, XmsThatFailsWhileReadingBackEndsTheDoorWith255) {
  platform::host::ConfigureXms(1024);
  platform::host::FailXmsMoveAfter(6);  // five moves out, the first one back
  EXPECT_EQ(HaltCodeOf("D:\\BIN\\EXIT3.COM", kSwapXms), 255);
  EXPECT_EQ(platform::host::XmsHandlesInUse(), 0);
}

TEST_F(SwapEngine, ASwapFileRemovedMeanwhileEndsTheDoorWith255) {
  tree.Program("BIN/TIDY.COM", "rm -f " + tree.Host("SWAP") + "/*");
  EXPECT_EQ(HaltCodeOf("D:\\BIN\\TIDY.COM", kSwapFile), 255);
}

}  // namespace
}  // namespace vaskor

namespace vaskor {
namespace {

// COM1 wired to standard input and output.
class SwapEngineOnStdio : public SwapEngine {
 protected:
  void SetUp() override {
    tree.Machine().com[0] = platform::host::ComWiring{"stdio"};
    SwapEngine::SetUp();
  }
};

// With the caller's line on standard input and output, a child does not get the line.
TEST_F(SwapEngineOnStdio, AChildNeverGetsTheCallersLine) {
  int line[2];
  ASSERT_EQ(pipe(line), 0);
  const vaskor::testing::StandardStreamReplaced input(STDIN_FILENO, line[0]);
  close(line[0]);
  platform::host::StartConsole();
  ASSERT_TRUE(platform::host::StandardOutputIsLine());
  tree.Program("BIN/LSFD.COM", "ls -l /proc/self/fd/");
  EXPECT_EQ(RunProgram("D:\\BIN\\LSFD.COM", ">D:\\FDS.TXT", kSwapFile, 0xFFFF, true), 0);
  std::string listing = tree.Read("FDS.TXT");
  EXPECT_NE(listing.find(" 0 -> /dev/null"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("pipe:"), std::string::npos) << listing;
  close(line[1]);
}

}  // namespace
}  // namespace vaskor
