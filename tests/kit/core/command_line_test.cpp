// The two passes over the command line: which switch each pass takes, and the two errors.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/core/door.h"
#include "kit/core/settings.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/runtime.h"
#include "tests/kit/core/door_test_support.h"

namespace {

using platform::host::HaltCalled;

// Runs both passes; the exit code when one of them ends the program.
std::optional<uint8_t> RunPasses() {
  try {
    vaskor::FirstCommandLinePass();
    vaskor::SecondCommandLinePass();
  } catch (const HaltCalled& halt) {
    return halt.code;
  }
  return std::nullopt;
}

struct PassCase {
  std::vector<std::string> args;
  std::optional<uint8_t> exit;
  uint8_t node;
};

TEST(CommandLine, NodeSwitchAndErrors) {
  const PassCase cases[] = {
      {{}, std::nullopt, 0},
      {{"-N5"}, std::nullopt, 5},
      {{"/n5"}, std::nullopt, 5},
      {{"-NX"}, std::nullopt, 0},
      {{"-N"}, std::nullopt, 0},  // no digit named: node 0
      {{"-N:5"}, 2, 0},
      {{"-N12"}, 2, 0},
      {{"x"}, 1, 0},
      {{"-"}, 1, 0},
      {{"-N3", "junk"}, 1, 3},  // the first pass meets the bad argument after taking the node
      {{"-Z", "/q"}, std::nullopt, 0},  // unknown letters are ignored
  };
  for (const PassCase& c : cases) {
    vaskor::NodeNumber = 0;
    doortest::SetCommandLine(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(RunPasses(), c.exit) << line;
    EXPECT_EQ(vaskor::NodeNumber, c.node) << line;
  }
}

TEST(CommandLine, FirstPassSwitches) {
  doortest::SetCommandLine({"-d", "-Q", "-N7"});
  vaskor::FirstCommandLinePass();
  EXPECT_FALSE(vaskor::DirectScreenWrites);
  EXPECT_TRUE(vaskor::QuietMode);
  EXPECT_EQ(vaskor::NodeNumber, 7);
  // Second-pass letters are not taken by the first pass.
  doortest::SetCommandLine({"-A", "-C", "-I", "-T"});
  vaskor::AnsiEnabled = true;
  vaskor::FirstCommandLinePass();
  EXPECT_TRUE(vaskor::AnsiEnabled);
  EXPECT_TRUE(vaskor::CarrierCheck);
  EXPECT_FALSE(vaskor::InternalAnsi);
  EXPECT_TRUE(vaskor::TimeLimitEnforced);
}

TEST(CommandLine, SecondPassOverridesTheRecord) {
  doortest::SetCommandLine({"/a", "-c", "-I", "-L", "-t", "-D", "-Q"});
  vaskor::AnsiEnabled = true;
  vaskor::LocalMode = false;
  vaskor::SecondCommandLinePass();
  EXPECT_FALSE(vaskor::AnsiEnabled);
  EXPECT_FALSE(vaskor::CarrierCheck);
  EXPECT_TRUE(vaskor::InternalAnsi);
  EXPECT_TRUE(vaskor::LocalMode);
  EXPECT_FALSE(vaskor::TimeLimitEnforced);
  EXPECT_TRUE(vaskor::DirectScreenWrites);  // first-pass letters are not taken again
  EXPECT_FALSE(vaskor::QuietMode);
}

TEST(CommandLine, HelpBeforeAnythingIsRead) {
  doortest::SetCommandLine({"-L", "-?"});
  EXPECT_EQ(RunPasses(), 0);
  std::string rule(25, '\xC4');
  EXPECT_EQ(platform::host::StandardOutputText(),
            "\r\n Valid command line switches for all doors written with Vaskor Version 2.67\r\n"
            "\r\n -A  Force no ANSI color switch\r\n -C  Force no carrier checking switch\r\n"
            " -D  Force no direct screen writes switch\r\n -L  Force local mode switch\r\n"
            " -I  Force internal ansi emulation switch\r\n -N  Node number switch\r\n"
            " -T  Time limit override switch\r\n -Q  Local quiet mode switch\r\n"
            " -?  This help screen switch\r\n\r\n " +
                rule + "[ Vaskor 2.67 door kit ]" + rule.substr(1) + "\r\n");
  // An invalid argument before it wins.
  doortest::SetCommandLine({"bad", "-?"});
  EXPECT_EQ(RunPasses(), 1);
}

TEST(CommandLine, ErrorReportText) {
  doortest::SetCommandLine({"-N:5"});
  EXPECT_EQ(RunPasses(), 2);
  EXPECT_EQ(platform::host::StandardOutputText(),
            "\r\nVaskor 2.67: Abnormal termination.\r\n"
            "ERROR #2 Invalid or missing value in -N:x. \"x\" should be 0..9\r\n"
            "\r\nUse /? or -? for help with command line switches...\r\n\r\n");
}

}  // namespace
