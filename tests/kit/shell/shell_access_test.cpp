// The sysop's shell: the port put aside and taken back, the caller told, the prompt handed to
// the shell, what the caller typed meanwhile dropped.
#include "kit/sysop/shell_access.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "comm/comm_status.h"
#include "comm/port_layer.h"
#include "kit/console/text_helpers.h"
#include "kit/core/settings.h"
#include "kit/shell/command_resolution.h"
#include "kit/shell/swap_engine.h"
#include "platform/cpu.h"
#include "platform/dos_directories.h"
#include "platform/keyboard.h"
#include "platform/linux/testing/dos_test_hooks.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/memory.h"
#include "tests/comm/port_fixture.h"
#include "tests/kit/shell/dos_tree.h"

namespace vaskor {
namespace {

using testing::DosTree;

class ShellAccess : public testing::PortTest {
 protected:
  void SetUp() override {
    tree.Directory("SWAP");
    // A shell that notes how it was started and what prompt it was given, then ends.
    tree.Program("fakesh", "echo \"args: $*\" > " + tree.Host("SHELL.TXT") +
                               "\necho \"PS1: $PS1\" >> " + tree.Host("SHELL.TXT") +
                               "\ncat \"$ENV\" >> " + tree.Host("SHELL.TXT"));
    tree.Machine().shell = HostShell();
    tree.Set("COMSPEC=Z:\\COMMAND.COM");
    tree.Enter("");
    PortTest::SetUp();
    InitCommandResolution();
    InitSwapEngine();
    SetEnvString("TMP=D:\\SWAP");
  }
  // The host shell the platform's COMMAND.COM starts ("": /bin/sh).
  virtual std::string HostShell() { return ""; }
  DosTree tree;
};

// COMMAND.COM starts the fake shell.
class ShellAccessWithAFakeShell : public ShellAccess {
 protected:
  std::string HostShell() override { return tree.Host("fakesh"); }
};

TEST_F(ShellAccess, RunShellRunsTheCommandThroughTheCommandProcessor) {
  EXPECT_EQ(RunShell("exit 7"), 7);
  EXPECT_EQ(RunShell("echo from the shell >D:\\OUT.TXT"), 0);
  EXPECT_EQ(tree.Read("OUT.TXT"), "from the shell\n");
  EXPECT_EQ(Swap.Method, kSwappedFile);
  EXPECT_TRUE(std::filesystem::is_empty(tree.Host("SWAP")));
}

TEST_F(ShellAccess, ThePortIsPutAsideAndTakenBack) {
  OpenCom1();
  LocalMode = false;
  PortHandle = port;
  uint8_t vector = port->Vector;
  platform::InterruptHandler handler = platform::GetVector(vector);
  uint8_t ier = Reg(1);
  ASSERT_NE(ier, 0);
  EXPECT_EQ(RunShell("exit 0"), 0);
  EXPECT_EQ(platform::GetVector(vector), handler);
  EXPECT_EQ(Reg(1), ier);
  // The port works as before.
  line->SendToDevice("after");
  Pump();
  EXPECT_EQ(ReadAll(), "after");
  Send("ok");
  Wait();
  EXPECT_EQ(line->TakeSent(), "ok");
}

TEST_F(ShellAccessWithAFakeShell, JumpToDosTellsTheCallerAndDropsWhatCameMeanwhile) {
  OpenCom1();
  LocalMode = false;
  PortHandle = port;
  line->SendToDevice("typed during the shell");
  Pump();
  platform::host::PushKey('x', 0x2D);
  JumpToDos();
  Wait();
  EXPECT_EQ(line->TakeSent(), "SysOp has left the building...Thnx for waiting.");
  EXPECT_FALSE(CharReady(port));
  EXPECT_FALSE(platform::KeyWaiting());
  std::string shell = tree.Read("SHELL.TXT");
  EXPECT_NE(shell.find("args: -i"), std::string::npos) << shell;
  EXPECT_NE(shell.find("PS1: Type \"EXIT\" to return to Vaskor Version 2.67\n${PWD}>"),
            std::string::npos)
      << shell;
  EXPECT_NE(shell.find("EXIT() { exit \"$@\"; }"), std::string::npos) << shell;
}

// The shell's change of directory is its own: the door's relative names still start where the
// door is, as its own change of directory leaves them.
TEST_F(ShellAccess, AShellsChangeOfDirectoryIsItsOwn) {
  tree.File("HERE.TXT");
  EXPECT_EQ(RunShell("cd SWAP && touch THERE.TXT && cd .."), 0);
  EXPECT_TRUE(std::filesystem::exists(tree.Host("SWAP/THERE.TXT")));
  EXPECT_TRUE(FileExists("HERE.TXT"));
  EXPECT_FALSE(FileExists("THERE.TXT"));
  EXPECT_EQ(platform::DosChangeDirectory("SWAP"), 0);
  EXPECT_EQ(RunShell("cd .."), 0);
  EXPECT_TRUE(FileExists("THERE.TXT"));
  EXPECT_FALSE(FileExists("HERE.TXT"));
  EXPECT_EQ(platform::DosChangeDirectory(".."), 0);
}

// The rings live in the door's heap: when it is full, the open fails for lack of memory.
TEST_F(ShellAccess, AFullHeapFailsTheOpen) {
  std::vector<void*> taken;
  for (void* p; (p = platform::HeapAlloc(4096)) != nullptr;) taken.push_back(p);
  line = &testing::WireTestLine(1);
  EXPECT_FALSE(OpenPort(port, 0, 5000, 5000));
  EXPECT_EQ(CommStatus & 0xFF, kNoMemory);
  for (void* p : taken) platform::HeapFree(p, 4096);
  EXPECT_TRUE(OpenPort(port, 0, 5000, 5000));
}

}  // namespace
}  // namespace vaskor
