// Chat between the sysop and the caller: both sides type, each in its own colour, backspace
// and Enter as the chat echoes them, either side's Esc ends it, and the chat start and end
// screens around it.
#include <gtest/gtest.h>

#include <string>

#include "kit/core/key_codes.h"
#include "kit/sysop/hot_keys.h"
#include "kit/sysop/status_bar.h"
#include "tests/kit/sysop/sysop_door.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace vaskor {
namespace {

using namespace sysop_test;

constexpr uint8_t kAltC = kKeyAltC;
constexpr uint8_t kAltCScan = 0x2E, kF5Scan = 0x3F;
const std::string kSysopColour = "\x1b[1;32m";  // bright green, on the background as it was
const std::string kUserColour = "\x1b[0;36m";   // cyan

class ChatTest : public DoorFixture {
 protected:
  void SetUp() override {
    DoorFixture::SetUp();
    BbsConfig.SetDisplayFileDir(screens_.path() + "/");
    BbsConfig.SetSysopChatColour(kSysopColour);
    BbsConfig.SetUserChatColour(kUserColour);
    testing::WriteFile(screens_.Host("CHATSTART"), "Chat begins\r\n");
    testing::WriteFile(screens_.Host("CHATEND"), "\r\nChat over\r\n");
  }
  testing::ScratchDir screens_;
};

TEST_F(ChatTest, SysopTypesLocallyWithBackspaceAndEnterUntilEsc) {
  auto script = Run({Local('h'), Local('i'), Local(8), Local(13), Local('x'), Local(27)});
  uint8_t key = kAltC;
  EXPECT_TRUE(HandleSysopKey(key));
  EXPECT_EQ(key, 27);
  EXPECT_TRUE(script->Done());
  EXPECT_EQ(Row(1), "Chat begins");
  EXPECT_EQ(Row(2), "h");  // the "i" erased by the backspace
  EXPECT_EQ(Attr(1, 2), 0x1A);
  EXPECT_EQ(Row(3), "x");
  EXPECT_EQ(Row(4), "Chat over");
}

TEST_F(ChatTest, BothSidesTypeInTheirColoursAndTheCallersEscEndsIt) {
  ConnectCaller();
  auto script = Run({Local('h'), Remote("y"), Remote("\x08"), Local(13), Local('o'), Remote("k"),
                     Remote("\x1b")});
  uint8_t key = kAltC;
  EXPECT_TRUE(HandleSysopKey(key));
  EXPECT_EQ(key, 27);
  EXPECT_TRUE(script->Done());
  EXPECT_EQ(Sent(), "Chat begins\r\n" + kSysopColour + "h" + kUserColour + "y" + "\x1b[1D " +
                        kUserColour + "\x08" + "\r\n" + kSysopColour + "\r" + kSysopColour + "o" +
                        kUserColour + "k" + kUserColour + "\x1b" + "\r\nChat over\r\n");
  EXPECT_EQ(Row(2), "h");
  EXPECT_EQ(Attr(1, 2), 0x1A);
  EXPECT_EQ(Row(3), "ok");
  EXPECT_EQ(Attr(1, 3), 0x0A);  // the caller's colour reset the background
  EXPECT_EQ(Attr(2, 3), 0x03);
}

TEST_F(ChatTest, HotKeysTypedInChatAreActedOnAndNotEchoed) {
  ConnectCaller();
  auto script =
      Run({Local('a'), Local(0, kF5Scan), Local(0, kAltCScan), Local('b'), Local(27), Local(27)});
  uint8_t key = kAltC;
  EXPECT_TRUE(HandleSysopKey(key));
  EXPECT_TRUE(script->Done());
  EXPECT_EQ(BarPage, 5);
  // The inner chat's start screen and its end screen, then the outer chat's end.
  EXPECT_EQ(Sent(), "Chat begins\r\n" + kSysopColour + "a" + "Chat begins\r\n" + kSysopColour +
                        "b" + kSysopColour + "\x1b" + "\r\nChat over\r\n" + kSysopColour + "\x1b" +
                        "\r\nChat over\r\n");
}

}  // namespace
}  // namespace vaskor
