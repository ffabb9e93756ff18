// The machine's description as the environment gives it, and the machine booted from it.
#include "platform/linux/boot/machine_description.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/linux/boot/environment_reader.h"
#include "platform/linux/runtime/local_clock.h"
#include "platform/linux/testing/boot_hooks.h"
#include "platform/linux/testing/dos_test_hooks.h"
#include "platform/linux/testing/test_line.h"
#include "platform/memory.h"

namespace platform::host {
namespace {

// The settings go in as a plain vector of strings, so the test reads them without changing the
// variables of its own process.
TEST(MachineDescription, ReadsEverySetting) {
  // The list mixes cases on purpose: a port value with options after commas, a drive root ending
  // in two slashes, and SHELL given twice.
  const std::vector<std::string> environment = {"VASKOR_COM2=listen:2323,raw,irq=5",
                                                "VASKOR_FOSSIL=1",
                                                "VASKOR_CLOCK=2026-12-23T23:58:30",
                                                "VASKOR_CLOCK_RATE=0.5",
                                                "VASKOR_EMS=1024",
                                                "VASKOR_XMS=off",
                                                "VASKOR_DRIVE_D=/srv/bbs//",
                                                "VASKOR_DRIVE_Z=/opt/z",
                                                "VASKOR_CONSOLE=none",
                                                "SHELL=/bin/zsh",
                                                "TMPDIR=/var/tmp",
                                                "SHELL=/bin/second"};
  const MachineDescription machine = DescribeMachine(environment);
  // The array counts from zero while the variables count from one, so VASKOR_COM2 fills com[1] and
  // com[0] stays empty.
  EXPECT_FALSE(machine.com[0]);
  ASSERT_TRUE(machine.com[1]);
  EXPECT_EQ(machine.com[1]->line, "listen:2323");
  EXPECT_TRUE(machine.com[1]->raw);
  EXPECT_EQ(machine.com[1]->irq, 5);
  EXPECT_TRUE(machine.fossil);
  // The expected start comes from ParseLocalTime instead of a number written out here, so the
  // check is that the variable's text reaches clock.start as that function reads it.
  int64_t start = 0;
  ASSERT_TRUE(ParseLocalTime("2026-12-23T23:58:30", start));
  EXPECT_EQ(machine.clock.start, start);
  EXPECT_EQ(machine.clock.rate, 0.5);
  EXPECT_EQ(machine.emsKilobytes, 1024);
  // "off" gives the same -1 that a description without the variable has.
  EXPECT_EQ(machine.xmsKilobytes, -1);
  // C has a root though no variable names it, D loses both trailing slashes, and E, which nobody
  // set, gives an empty string.
  EXPECT_EQ(DriveRoot(machine, 'C'), "/");
  EXPECT_EQ(DriveRoot(machine, 'D'), "/srv/bbs");
  EXPECT_EQ(DriveRoot(machine, 'Z'), "/opt/z");
  EXPECT_EQ(DriveRoot(machine, 'E'), "");
  EXPECT_TRUE(machine.headless);
  EXPECT_EQ(machine.shell, "/bin/zsh");  // the first of two, as getenv finds it
  EXPECT_EQ(machine.temporaryDirectory, "/var/tmp");
  // The list is kept whole and in order, the VASKOR_ entries and the second SHELL included.
  EXPECT_EQ(machine.environment, environment);
  EXPECT_TRUE(machine.problems.empty());
}

TEST(MachineDescription, WithoutSettingsThePlainPc) {
  // An empty value counts as no setting, and 0 is a valid way to say no: neither may leave a line
  // in problems.
  const MachineDescription machine = DescribeMachine({"VASKOR_COM1=", "VASKOR_FOSSIL=0"});
  for (const auto& port : machine.com) EXPECT_FALSE(port);
  EXPECT_FALSE(machine.fossil);
  EXPECT_FALSE(machine.clock.start);
  EXPECT_EQ(machine.clock.rate, 1.0);
  EXPECT_EQ(machine.emsKilobytes, -1);
  EXPECT_EQ(machine.xmsKilobytes, -1);
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    EXPECT_EQ(DriveRoot(machine, letter), letter == 'C' ? "/" : "") << letter;
  EXPECT_FALSE(machine.headless);
  EXPECT_EQ(machine.shell, "");
  EXPECT_EQ(machine.temporaryDirectory, "/tmp");
  EXPECT_TRUE(machine.problems.empty());
}

// The COM9 and COM0 cases below have no element of their own to look at, so they pass this to
// none_of over the whole array.
bool IsWired(const std::optional<ComWiring>& wiring) {
  return wiring.has_value();
}

// A value that cannot be used has the effect it always had (none, or as far as it reads as a
// number) and one line naming its variable.
TEST(MachineDescription, ABadValueKeepsItsEffectAndIsToldOnce) {
  // The effect is a predicate because each entry touches a different field; the name before the
  // equals sign is also what the problem line must start with.
  struct Case {
    const char* entry;
    std::function<bool(const MachineDescription&)> effect;
  };
  // Numbers are read as far as they go: 60x gives 60.0, 64K gives 64 and "lots" gives 0. For the
  // ports, irq 1 and 16 lie just outside the 2 to 15 taken in the next test, 3F9 is not a multiple
  // of 8, and hexadecimal 10000 does not fit in 16 bits.
  const Case cases[] = {
      {"VASKOR_COM1=tcp:bbs:23,irq=99", [](auto& m) { return !m.com[0]; }},
      {"VASKOR_COM8=pty,fast", [](auto& m) { return !m.com[7]; }},
      {"VASKOR_FOSSIL=yes", [](auto& m) { return !m.fossil; }},
      {"VASKOR_CLOCK=23:58", [](auto& m) { return !m.clock.start; }},
      {"VASKOR_CLOCK=2026-02-30T25:00:00", [](auto& m) { return !m.clock.start; }},
      {"VASKOR_CLOCK_RATE=fast", [](auto& m) { return m.clock.rate == 1.0; }},
      {"VASKOR_CLOCK_RATE=-2", [](auto& m) { return m.clock.rate == 1.0; }},
      {"VASKOR_CLOCK_RATE=inf", [](auto& m) { return m.clock.rate == 1.0; }},
      {"VASKOR_CLOCK_RATE=60x", [](auto& m) { return m.clock.rate == 60.0; }},
      {"VASKOR_EMS=lots", [](auto& m) { return m.emsKilobytes == 0; }},
      {"VASKOR_EMS=-5", [](auto& m) { return m.emsKilobytes < 0; }},
      {"VASKOR_XMS=64K", [](auto& m) { return m.xmsKilobytes == 64; }},
      {"VASKOR_CONSOLE=tty", [](auto& m) { return !m.headless; }},
      // Numbers the PC or TCP has no room for: the port is not wired, as for a bad line.
      {"VASKOR_COM1=listen:65536", [](auto& m) { return !m.com[0]; }},
      {"VASKOR_COM1=tcp:bbs:99999", [](auto& m) { return !m.com[0]; }},
      {"VASKOR_COM1=listen:[::1]:123456789012", [](auto& m) { return !m.com[0]; }},
      {"VASKOR_COM2=pty,irq=1", [](auto& m) { return !m.com[1]; }},
      {"VASKOR_COM2=pty,irq=16", [](auto& m) { return !m.com[1]; }},
      {"VASKOR_COM3=pty,base=F8", [](auto& m) { return !m.com[2]; }},
      {"VASKOR_COM3=pty,base=3F9", [](auto& m) { return !m.com[2]; }},
      {"VASKOR_COM3=pty,base=10000", [](auto& m) { return !m.com[2]; }},
      {"VASKOR_COM9=pty", [](auto& m) { return std::ranges::none_of(m.com, IsWired); }},
      {"VASKOR_COM0=pty", [](auto& m) { return std::ranges::none_of(m.com, IsWired); }},
  };
  for (const Case& c : cases) {
    // Each entry is described alone, so the single problem expected can only come from it.
    const MachineDescription machine = DescribeMachine({c.entry});
    const std::string entry = c.entry;
    EXPECT_TRUE(c.effect(machine)) << entry;
    ASSERT_EQ(machine.problems.size(), 1u) << entry;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test: VASKOR_XMS=64K must give a line beginning "VASKOR_XMS: ".
    EXPECT_EQ(machine.problems[0].rfind(entry.substr(0, entry.find('=')) + ": ", 0), 0u)
        << machine.problems[0];
  }
}

// The edges of each range are the PC's and TCP's own: taken as given.
TEST(MachineDescription, TheNumbersAtTheEdgesAreTaken) {
  const MachineDescription machine = DescribeMachine(
      {"VASKOR_COM1=listen:65535", "VASKOR_COM2=listen:0", "VASKOR_COM3=pty,irq=2,base=100",
       "VASKOR_COM4=pty,irq=15,base=FFF8", "VASKOR_COM8=tcp:bbs:telnet"});
  // The streamed message is evaluated only when the expectation fails, so problems[0] is not
  // touched while the list is empty.
  EXPECT_TRUE(machine.problems.empty()) << machine.problems[0];
  ASSERT_TRUE(machine.com[2] && machine.com[3]);
  EXPECT_EQ(machine.com[2]->irq, 2);
  // The base is read as hexadecimal without a prefix: "100" means 0x100, not one hundred.
  EXPECT_EQ(machine.com[2]->base, 0x100);
  EXPECT_EQ(machine.com[3]->irq, 15);
  EXPECT_EQ(machine.com[3]->base, 0xFFF8);
  EXPECT_TRUE(machine.com[0] && machine.com[1] && machine.com[7]);
}

// The strings of the program's DOS environment block, up to the empty one.
std::vector<std::string> EnvironmentBlock() {
  // The PSP holds only the segment of the environment; its strings start at offset 0 there.
  const uint16_t segment = PeekWord(DosGetPsp(), kPspEnvironment);
  std::vector<std::string> strings;
  // Each step skips the string just stored and its terminating zero: "A=1" takes four bytes, so
  // the next string is read at offset 4. A zero byte where a string would start ends the loop, so
  // an empty block gives an empty vector.
  for (const char* at = reinterpret_cast<const char*>(RealPointer(segment, 0)); *at;
       at += strings.back().size() + 1)
    strings.emplace_back(at);
  return strings;
}

TEST(MachineBoot, TheProgramsEnvironmentIsTheDescriptionsWithComspecSettled) {
  BootMachine(DescribeMachine({"A=1", "PATH=C:\\DOS"}));
  // With no COMSPEC given, one is added after the existing entries, and that is not reported as a
  // problem.
  const std::vector<std::string> expected = {"A=1", "PATH=C:\\DOS", "COMSPEC=Z:\\COMMAND.COM"};
  EXPECT_EQ(ProgramEnvironment(), expected);
  EXPECT_EQ(EnvironmentBlock(), expected);
  EXPECT_TRUE(BootedDescription().problems.empty());

  // A COMSPEC naming a file that does not exist is replaced where it stands, so B=2 stays second,
  // and this time a problem is recorded.
  BootMachine(DescribeMachine({"COMSPEC=C:\\NO\\SUCH\\COMMAND.COM /E:1024", "B=2"}));
  EXPECT_EQ(ProgramEnvironment(), (std::vector<std::string>{"COMSPEC=Z:\\COMMAND.COM", "B=2"}));
  ASSERT_EQ(BootedDescription().problems.size(), 1u);
  EXPECT_EQ(BootedDescription().problems[0].rfind("COMSPEC: ", 0), 0u);
  // Boots once more so that the environment made up here does not stay behind for later tests.
  test::Boot();
}

// A boot again is a new machine: nothing wired, the heap whole, the BIOS's vectors.
TEST(MachineBoot, BootingAgainStartsAfresh) {
  test::WireTestLine(1);
  // 0x3FD is COM1's line status register; 0xFF is what a port without a UART reads as. Checking it
  // before the second boot shows that the later 0xFF is a change.
  ASSERT_NE(InPort(0x3FD), 0xFF);
  // Taken before the allocation, so that an equal list after the boot means the 4000 bytes are
  // free again.
  const auto heap = HeapFreeBlocks();
  ASSERT_NE(HeapAlloc(4000), nullptr);
  // The saved handler serves twice: as the value vector 0x0C must get back, and as a non-null
  // entry for 0x60 that the boot must clear.
  const InterruptHandler bios = GetVector(0x0C);
  SetVector(0x0C, nullptr);
  SetVector(0x60, bios);
  ConfigureEms(64);

  test::Boot();
  EXPECT_EQ(InPort(0x3FD), 0xFF);
  EXPECT_EQ(HeapFreeBlocks(), heap);
  EXPECT_EQ(GetVector(0x0C), bios);
  EXPECT_EQ(GetVector(0x60), nullptr);
  Registers regs{};
  regs.set_ah(0x40);  // EMS status: no manager answers
  CallInterrupt(0x67, regs);
  // An EMS manager would return its status in AH; finding the function number still there shows
  // that nothing handled the call.
  EXPECT_EQ(regs.ah(), 0x40);
}

// Each described line is opened and its port wired; one that cannot be opened leaves its port
// unwired and says so, naming the port's variable.
TEST(MachineBoot, ConnectComPortsOpensTheDescribedLines) {
  // One end becomes COM1's line, named by its descriptor number; the other stays open here as the
  // caller, so that carrier is present.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  MachineDescription machine = test::StartDescription();
  machine.com[0] = ComWiring{"socket:" + std::to_string(fds[0]), true};
  machine.com[1] = ComWiring{"socket:x"};
  BootMachine(machine);
  ::testing::internal::CaptureStderr();
  // Standard error is captured only around this call, so anything printed while booting is not
  // mixed into the text checked below.
  ConnectComPorts();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(InPort(0x3FE) & 0x80, 0x80);  // COM1: carrier, a caller on the line
  EXPECT_EQ(InPort(0x2FD), 0xFF);         // COM2: no UART
  // The match at position 0 also shows that nothing was said about COM1 before the complaint about
  // COM2.
  EXPECT_EQ(said.rfind("VASKOR_COM2: ", 0), 0u) << said;
  test::Boot();
  close(fds[1]);
}

}  // namespace
}  // namespace platform::host
