// The door's frame: the run-time error report and the shutdown that writes the records back.
#include "kit/core/door.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/core/bbs_files.h"
#include "kit/core/bbs_records.h"
#include "kit/core/key_input.h"
#include "kit/core/settings.h"
#include "kit/core/shared_text_file.h"
#include "kit/shell/command_resolution.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/runtime.h"
#include "tests/kit/core/door_test_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace {

using namespace vaskor;
using vaskor::testing::ScratchDir;
using vaskor::testing::WriteFile;

// Pins which code ranges share a heading: 149 still counts as I/O and 162 as critical, while 0 and
// 250 fall outside every range. A code without a description of its own keeps its heading and gets
// the catch-all text.
TEST(RunErrorReport, CategoriesAndDescriptions) {
  const struct {
    uint8_t code;
    std::string line;
  } cases[] = {
      {203, "  FATAL ERROR: Heap overflow (Not enough memory to run) at 0012:ABCD"},
      {18, "  DOS ERROR: Unkown. at 0012:ABCD"},
      {2, "  DOS ERROR: File not found at 0012:ABCD"},
      {100, "  I/O ERROR: Disk read error, read past eof on Typed File at 0012:ABCD"},
      {149, "  I/O ERROR: Unkown. at 0012:ABCD"},
      {162, "  CRITICAL ERROR: Hardware failure at 0012:ABCD"},
      {200, "  FATAL ERROR: Division by zero at 0012:ABCD"},
      {0, "  UNKNOWN ERROR: Unkown. at 0012:ABCD"},
      {250, "  UNKNOWN ERROR: Unkown. at 0012:ABCD"},
  };
  // Segment and offset print as four hex digits each, zero-padded, so 0x12 becomes 0012.
  for (const auto& c : cases) EXPECT_EQ(RunErrorLine(c.code, 0x12, 0xABCD), c.line);
}

// The first controller's lines map to 08h + IRQ, the second's to 70h + (IRQ - 8): IRQ 4 gives 0Ch,
// IRQ 10 gives 72h. IRQ 0, 1 and 16 must give 0, meaning no vector.
TEST(IrqVectors, BothControllers) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {2, 0x0A}, {4, 0x0C}, {7, 0x0F}, {8, 0x70}, {10, 0x72}, {15, 0x77}, {1, 0}, {16, 0}, {0, 0}};
  // The cast makes a failure print the IRQ as a number; a uint8_t would be streamed as a
  // character.
  for (auto [irq, vector] : cases) EXPECT_EQ(IrqVector(irq), vector) << int(irq);
}

// A local call loaded at 12:00 with 30 minutes and looked at again at 12:10, so a shutdown that
// counts the time finds 20 left.
class ShutdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::ThrowOnHalt(true);
    platform::host::SetTestClock(2026, 12, 23, 12, 0, 0);
    BbsHomeDir = dir.Dos();
    DoorInfoRecord r;
    r.SetTimeLeft(30);
    r.SetLocalLogin(1);
    // Kept byte for byte, so the tests can show that nothing but the minutes changes in the saved
    // file.
    original.assign(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    WriteFile(dir.Host("PCEDOOR.DA0"), original);
    LoadDoorInfo();
    ASSERT_TRUE(DoorInfoLoaded);
    // The clock moves only after the load, because the minutes are counted from the time at which
    // the record was read.
    platform::host::SetTestClock(2026, 12, 23, 12, 10, 0);
  }
  std::string Saved() const { return doortest::ReadFile(dir.Host("PCEDOOR.DA0")); }
  ScratchDir dir;
  std::string original;
};

TEST_F(ShutdownTest, WritesTheMinutesLeftBack) {
  // Any value other than 2 would do here; it makes the reset by the shutdown visible.
  FileShareMode = 0x12;
  DoorShutdown();
  std::string expected = original;
  // The low byte of the minutes left: 30 at load less the ten that passed. Both values fit in one
  // byte, so no other byte differs.
  expected[1317] = 20;
  EXPECT_EQ(Saved(), expected);
  EXPECT_EQ(FileShareMode, 2);
}

// Ten minutes have passed here too, but with the limit off the record must keep its 30.
TEST_F(ShutdownTest, LeavesTimeLeftWithoutTheTimeLimit) {
  TimeLimitEnforced = false;
  DoorShutdown();
  EXPECT_EQ(Saved(), original);
}

TEST_F(ShutdownTest, ReportsARunErrorAndEndsWithZero) {
  SetEnvString("PCEXPRESS=" + dir.path());
  StartDoor();  // installs the shutdown; the record says local
  // HaltCode gives -1 for a plain return, so 0 proves that the program halted and that the
  // shutdown replaced 204 as the exit code.
  EXPECT_EQ(doortest::HaltCode([] { platform::RunError(204); }), 0);
  EXPECT_FALSE(platform::RunErrorPending());
  std::string screen = platform::host::ScreenText();
  EXPECT_NE(screen.find("* Vaskor has trapped a runtime error."), std::string::npos) << screen;
  // The text is matched only up to the address, which depends on where the error was raised.
  EXPECT_NE(screen.find("FATAL ERROR: Bad pointer operation at "), std::string::npos) << screen;
  EXPECT_EQ(Saved(), original);  // loaded again at 12:10: still 30 minutes
}

TEST(FatalExit, MessageAndCode) {
  platform::host::ThrowOnHalt(true);
  EXPECT_EQ(doortest::HaltCode([] { FatalExit(107, "Failed to open port..."); }), 107);
  EXPECT_EQ(platform::host::StandardOutputText(),
            "\r\nFailed to open port...\x07\r\nError code: 107\r\n");
}

}  // namespace

namespace {

using namespace vaskor;
using vaskor::testing::ScratchDir;
using vaskor::testing::WriteFile;

// One start-up: which of the two files exist, what the record and the command line say, then the
// three settings expected afterwards.
struct StartCase {
  const char* name;
  bool doorInfo, config;
  uint8_t ansiGraphics, localLogin;
  std::vector<std::string> args;
  bool local, ansi, carrier;
};

// What the records and the switches decide at start-up, in local mode throughout.
TEST(StartDoor, RecordsAndSwitches) {
  // Without a configuration the call turns local, yet the record still counts: its ANSI flag is
  // taken over.
  const StartCase cases[] = {
      {"local call with ANSI", true, true, 1, 1, {}, true, true, false},
      {"-A wins over the record", true, true, 1, 1, {"-A"}, true, false, false},
      {"-L wins over a remote record", true, true, 0, 0, {"-L"}, true, false, false},
      {"no configuration: local", true, false, 1, 0, {}, true, true, false},
      {"no door information: local", false, true, 0, 0, {}, true, false, false},
  };
  for (const StartCase& c : cases) {
    ScratchDir dir;
    DoorInfoRecord r;
    r.SetAnsiGraphics(c.ansiGraphics);
    r.SetLocalLogin(c.localLogin);
    r.SetTimeLeft(45);
    if (c.doorInfo)
      WriteFile(dir.Host("PCEDOOR.DA0"),
                std::string(reinterpret_cast<const char*>(r.bytes.data()), 1704));
    // A zero-filled configuration loads with blank colours, which tells it apart from the defaults
    // filled in when the file is missing.
    if (c.config) WriteFile(dir.Host("EXPRESS.CF0"), std::string(15211, '\0'));
    SetEnvString("PCEXPRESS=" + dir.path());
    doortest::SetCommandLine(c.args);
    // These globals outlive a pass, so each case resets them. CarrierCheck starts true because
    // every case expects start-up to turn it off.
    DoorInfoLoaded = BbsConfigLoaded = AnsiEnabled = false;
    LocalMode = CarrierCheck = true;
    CallMinutes = 0;
    BbsConfig = BbsConfigRecord{};
    StartDoor();
    EXPECT_EQ(LocalMode, c.local) << c.name;
    EXPECT_EQ(AnsiEnabled, c.ansi) << c.name;
    EXPECT_EQ(CarrierCheck, c.carrier) << c.name;
    EXPECT_EQ(CallMinutes, c.doorInfo ? 45 : 0) << c.name;
    // A board without its configuration gets the default colours.
    EXPECT_EQ(BbsConfig.ColourSequence2(), c.config ? "" : "\x1b[0;1;34m") << c.name;
    EXPECT_EQ(BbsConfig.UserChatColour(), c.config ? "" : "\x1b[0;1;36m") << c.name;
    platform::SetExitProc(nullptr);  // this test runs the next start-up itself
  }
}

// The record leaves the local flag unset and both files exist, so start-up goes remote and has to
// open the port.
TEST(StartDoor, RemoteWithoutAPortFails) {
  ScratchDir dir;
  DoorInfoRecord r;
  r.SetComPort(4);
  r.SetTimeLeft(45);
  std::string record(reinterpret_cast<const char*>(r.bytes.data()), 1704);
  WriteFile(dir.Host("PCEDOOR.DA0"), record);
  WriteFile(dir.Host("EXPRESS.CF0"), std::string(15211, '\0'));
  SetEnvString("PCEXPRESS=" + dir.path());
  doortest::SetCommandLine({});
  // The clock stands still, so no minute is used up and the record can come back identical.
  platform::host::SetTestClock(2026, 12, 23, 12, 0, 0);
  try {
    StartDoor();
    FAIL() << "a port nobody serves was opened";
  } catch (const platform::host::HaltCalled& halt) {
    // The code comes from the failed open, so the test asks only that it is not 0 and that the
    // message shows the same number.
    EXPECT_NE(halt.code, 0);
    EXPECT_EQ(
        platform::host::StandardOutputText(),
        "\r\nFailed to open port...\x07\r\nError code: " + std::to_string(halt.code) + "\r\n");
  }
  EXPECT_EQ(doortest::ReadFile(dir.Host("PCEDOOR.DA0")), record);  // written back as it was
}

}  // namespace
