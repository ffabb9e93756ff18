// The sysop's file view: the path typed into the bar (dots, backspace, the 76-character
// limit, Esc), the page before the prompt brought back, and the file shown to both sides
// with "More" pauses answered from either side.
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

constexpr uint8_t kAltT = kKeyAltT;
const std::string kDots(76, '\xFA');
const std::string kPromptTitle = "[ Enter path + filename to display or Esc to quit ]";

std::string DotsAfter(const std::string& typed) {
  return " [" + typed + kDots.substr(typed.size()) + "]";
}

// Types the text a few keys at a time, as the BIOS buffer holds only 15.
void TypeInto(std::deque<Script::Step>& steps, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); i += 10) {
    std::string chunk = text.substr(i, 10);
    steps.push_back([chunk] {
      for (char ch : chunk) platform::host::PushKey(static_cast<uint8_t>(ch), 0);
    });
  }
}

class TypeFilePromptTest : public DoorFixture {
 protected:
  bool PressAltT() {
    uint8_t key = kAltT;
    return HandleSysopKey(key);
  }
};

TEST_F(TypeFilePromptTest, TypingBackspaceOverDotsAndEscOnTheBar) {
  platform::GotoXY(20, 12);
  std::string row2AfterTyping, row2AfterBackspaces;
  uint8_t column = 0, row = 0, attribute = 0;
  auto script = Run({
      [&] {
        column = platform::host::CursorColumn();
        row = platform::host::CursorRow();
        for (int ch : {int{'a'}, int{'b'}, int{'c'}, 8})
          platform::host::PushKey(static_cast<uint8_t>(ch), 0);
      },
      [&] {
        row2AfterTyping = Row(2);
        attribute = Attr(3, 2);
        for (int ch : {8, 8, 8, 8, int{'Z'}, 0xB0, 0x9A, 0x9B, 7})
          platform::host::PushKey(static_cast<uint8_t>(ch), 0);
      },
      [&] {
        row2AfterBackspaces = Row(2);
        platform::host::PushKey(27, 0);
      },
  });
  EXPECT_TRUE(PressAltT());
  EXPECT_TRUE(script->Done());
  EXPECT_EQ(column, 3);  // the first dot
  EXPECT_EQ(row, 2);
  EXPECT_EQ(row2AfterTyping, DotsAfter("ab"));
  EXPECT_EQ(attribute, kHighlighted);
  // 154 is the last code taken; 155, 176 and 7 are ignored.
  EXPECT_EQ(row2AfterBackspaces, DotsAfter("Z\x9A"));

  // No page was drawn before: the prompt stays on the bar, which stays on.
  EXPECT_TRUE(BarOn);
  EXPECT_EQ(Row(1).find(kPromptTitle), 14u);
  EXPECT_EQ(Row(1).substr(0, 14), " " + std::string(13, '\xC4'));
  EXPECT_EQ(platform::host::CursorColumn(), 20);
  EXPECT_EQ(platform::host::CursorRow(), 12);
  EXPECT_EQ(platform::GetTextAttr(), kAppColour);
}

TEST_F(TypeFilePromptTest, TakesSeventySixCharactersAndBringsThePageBack) {
  ShowBarPage(5);
  std::string row2;
  std::deque<Script::Step> steps;
  TypeInto(steps, std::string(80, 'x'));
  steps.push_back([&] {
    row2 = Row(2);
    platform::host::PushKey(13, 0);
  });
  auto script = Run(std::move(steps));
  EXPECT_TRUE(PressAltT());
  EXPECT_TRUE(script->Done());
  EXPECT_EQ(row2, " [" + std::string(76, 'x') + "]");
  EXPECT_EQ(BarPage, 5);
  EXPECT_EQ(Row(1).substr(0, 11), " Alt: [C]ha");
  EXPECT_EQ(Row(3), "");  // no such file: nothing shown
}

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "Line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  return text;
}

TEST_F(TypeFilePromptTest, ShowsTheFilePagedWithMoreAnsweredLocally) {
  testing::ScratchDir dir;
  std::string path = dir.Host("VIEW.TXT");
  testing::WriteFile(path, NumberedLines(8));
  DoorInfo.SetPageLength(4);  // a pause after every three lines
  std::deque<Script::Step> steps;
  TypeInto(steps, path + "\r");
  steps.push_back(Local('y'));
  steps.push_back(Local('N'));
  auto script = Run(std::move(steps));
  EXPECT_TRUE(PressAltT());
  EXPECT_TRUE(script->Done());
  std::string screen = platform::host::ScreenText();
  EXPECT_NE(screen.find("Line 06"), std::string::npos);
  EXPECT_EQ(screen.find("Line 07"), std::string::npos);
  EXPECT_EQ(Row(10).substr(0, 12), "More [Y/n] >");
}

TEST_F(TypeFilePromptTest, TheCallerAnswersMoreToo) {
  ConnectCaller();
  testing::ScratchDir dir;
  std::string path = dir.Host("VIEW.TXT");
  testing::WriteFile(path, NumberedLines(8));
  DoorInfo.SetPageLength(4);
  std::deque<Script::Step> steps;
  TypeInto(steps, path + "\r");
  steps.push_back(Remote("Y"));
  steps.push_back(Remote("n"));
  auto script = Run(std::move(steps));
  EXPECT_TRUE(PressAltT());
  EXPECT_TRUE(script->Done());
  std::string sent = Sent();
  // Only the file reaches the caller, not the prompt on the bar.
  EXPECT_EQ(sent.find(kPromptTitle), std::string::npos);
  EXPECT_EQ(sent,
            "\r\nLine 01\r\nLine 02\r\nLine 03\r\n\x1b[sMore [Y/n] >\x1b[uLine 04\r\nLine 05\r\n"
            "Line 06\r\n\x1b[sMore [Y/n] >\r\n");
}

}  // namespace
}  // namespace vaskor
