// The platform's COMMAND.COM: its command tail and the DOS prompt made into a host shell's.
#include "platform/linux/dos/command_processor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/linux/testing/boot_hooks.h"

namespace platform::host {
namespace {

// The machine booted with this SHELL.
void BootWithShell(const std::string& shell) {
  test::BootWith([&shell](MachineDescription& machine) { machine.shell = shell; });
}

// Letters of a code count in either case, and "$p" becomes the text ${PWD}, which the shell
// expands itself. Dollars, backslashes and backquotes come out escaped, so "$$" gives \$. An
// unknown code such as "$x" yields nothing, while a lone dollar at the end is kept, escaped.
TEST(CommandProcessor, PromptCodesBecomeTheShellsPrompt) {
  const struct {
    const char* dos;
    const char* shell;
  } cases[] = {
      {"Type \"EXIT\" to return to Vaskor Version 2.67$_$p$g",
       "Type \"EXIT\" to return to Vaskor Version 2.67\n${PWD}>"},
      {"$P$G", "${PWD}>"},
      {"$l$b$q$$ cost", "<|=\\$ cost"},
      {"a\\b `c` $x$", "a\\\\b \\`c\\` \\$"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellPrompt(c.dos), c.shell) << c.dos;
}

TEST(CommandProcessor, TailWordsKeepQuotedBlanks) {
  // Blanks and tabs both separate words, runs of them make no empty word, and the quotes
  // themselves are dropped.
  EXPECT_EQ(TailWords("  one \"two three\"\tfour "),
            (std::vector<std::string>{"one", "two three", "four"}));
  EXPECT_EQ(TailWords(""), std::vector<std::string>{});
}

TEST(CommandProcessor, SlashCRunsTheCommandThroughTheShell) {
  BootWithShell("/bin/sh");
  // The switch is found in either case, behind another switch, and behind leading blanks.
  for (const char* tail : {"/C echo hi there", "/E:1024 /c echo hi there", " /c  echo hi there"}) {
    HostCommand command = CommandProcessorCommand(tail, {"A=1"});
    ASSERT_EQ(command.arguments.size(), 3u) << tail;
    EXPECT_EQ(command.arguments[0], "/bin/sh");
    EXPECT_EQ(command.arguments[1], "-c");
    // Searched for rather than compared whole, so the shell's script may hold more than the
    // command.
    EXPECT_NE(command.arguments[2].find("echo hi there"), std::string::npos) << tail;
    EXPECT_EQ(command.environment, std::vector<std::string>{"A=1"});
    EXPECT_TRUE(command.startupFile.empty());
  }
}

TEST(CommandProcessor, WithoutSlashCTheShellIsInteractiveWithThePrompt) {
  BootWithShell("/bin/sh");
  HostCommand command = CommandProcessorCommand("/E:1024", {"PROMPT=$p$g", "HOME=/root"});
  EXPECT_EQ(command.arguments, (std::vector<std::string>{"/bin/sh", "-i"}));
  ASSERT_FALSE(command.startupFile.empty());
  std::ifstream in(command.startupFile);
  std::string startup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The single quotes keep ${PWD} unexpanded while the start-up file is read; the prompt then
  // follows each change of directory.
  EXPECT_NE(startup.find("PS1='${PWD}>'"), std::string::npos) << startup;
  EXPECT_NE(startup.find("EXIT()"), std::string::npos);
  bool hasEnv = false, hasPs1 = false;
  for (const std::string& entry : command.environment) {
    // A POSIX shell started interactively reads the file that ENV names.
    hasEnv |= entry == "ENV=" + command.startupFile;
    hasPs1 |= entry == "PS1=${PWD}>";
  }
  EXPECT_TRUE(hasEnv);
  EXPECT_TRUE(hasPs1);
  // The start-up file stays on disk after the call, so the test removes it.
  unlink(command.startupFile.c_str());
  // bash takes the start-up file as its rc file.
  if (access("/bin/bash", X_OK) == 0) {
    BootWithShell("/bin/bash");
    command = CommandProcessorCommand("", {});
    // Stops the test before the indexes up to 3 below could run past the end.
    ASSERT_EQ(command.arguments.size(), 4u);
    EXPECT_EQ(command.arguments[1], "--rcfile");
    EXPECT_EQ(command.arguments[3], "-i");
    unlink(command.startupFile.c_str());
  }
}

}  // namespace
}  // namespace platform::host
