// Screen files: which name is shown, what reaches the caller character by character, how
// lines are counted and where the "More" prompt stops.
#include "kit/output/display_file.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/core/bbs_records.h"
#include "kit/core/settings.h"
#include "kit/core/shared_text_file.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/linux/testing/dos_test_hooks.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/runtime.h"
#include "tests/kit/core/door_test_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace {

using namespace vaskor;
using doortest::Line;
using vaskor::testing::ScratchDir;
using vaskor::testing::WriteFile;

constexpr const char* kMore = "More [Y/n] >";

TEST(ScreenFileNames, Resolution) {
  ScratchDir dir;
  const struct {
    std::vector<std::string> present;
    bool ansi;
    std::string given, shown;
  } cases[] = {
      {{"MENU", "MENU.ANS", "MENU.ASC"}, true, "MENU", "MENU"},
      {{"MENU.ANS", "MENU.ASC"}, true, "MENU", "MENU.ANS"},
      {{"MENU.ASC"}, true, "MENU", "MENU.ASC"},
      {{"MENU.ANS", "MENU.ASC"}, false, "MENU", "MENU.ASC"},
      {{"MENU.ANS"}, false, "MENU", ""},
      {{"MENU.ANS"}, false, "MENU.ANS", "MENU.ANS"},
      {{}, true, "MENU", ""},
  };
  for (const auto& c : cases) {
    ScratchDir d;
    for (const std::string& f : c.present) WriteFile(d.Host(f), "x");
    AnsiEnabled = c.ansi;
    std::string shown = ResolveScreenFile(d.Dos() + c.given);
    EXPECT_EQ(shown, c.shown.empty() ? "" : d.Dos() + c.shown) << c.given << " ansi " << c.ansi;
  }
  // A directory of that name is no screen file.
  ScratchDir d;
  mkdir(d.Host("MENU").c_str(), 0755);
  WriteFile(d.Host("MENU.ASC"), "x");
  EXPECT_EQ(ResolveScreenFile(d.Dos() + "MENU"), d.Dos() + "MENU.ASC");
}

class ShowTextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::ThrowOnHalt(true);
    platform::host::SetTestClock(2026, 12, 23, 10, 0, 0);
    doortest::UseFakePort();
    CarrierCheck = false;
    TimeLimitEnforced = false;
    Line().Sent.clear();
  }
  std::string Show(const std::string& content, bool paged = false) {
    WriteFile(dir.Host("SCREEN.TXT"), content);
    Line().Sent.clear();
    DisplayFile(dir.Dos() + "SCREEN.TXT", paged);
    return Line().Sent;
  }
  void TearDown() override { platform::host::SetIdleHook({}); }
  // Every key wait gets this key, typed when the wait finds the keyboard empty.
  static void AnswerWith(uint8_t key) {
    platform::host::ClearKeyboard();
    platform::host::SetIdleHook([key] {
      if (!platform::KeyWaiting()) platform::host::PushKey(key, 0x15);
    });
  }
  ScratchDir dir;
};

TEST_F(ShowTextFileTest, CharactersAndLineEnds) {
  const struct {
    std::string content, sent;
  } cases[] = {
      {"", ""},
      {"\x1a"
       "hidden",
       ""},
      {"AB\x1a"
       "CD",
       "AB\r\n"},
      {"A\r\nB\r\n", "A\r\nB\r\n"},
      {"A", "A\r\n"},                                  // the last line without CR still ends
      {"A\r\n\r\nB\r\n", "A\r\n\r\nB\r\n"},            // the empty line goes out as a raw CR and LF
      {"A\nB", "A\nB\r\n"},                            // LF alone is no line end here
      {"|14@X1F@USERNAME@", "|14@X1F@USERNAME@\r\n"},  // codes in files are never expanded
      {"\x1b[1;33mY", "\x1b[1;33mY\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(c.content), c.sent) << c.content;
}

// The file is read 128 bytes at a time: a line end, an empty line or a Ctrl-Z just past a
// buffer's last byte reads as it does inside one.
TEST_F(ShowTextFileTest, LineEndsAcrossTheReadBuffer) {
  const std::string full(kSharedBufferSize - 1, 'a');  // the buffer's last byte comes next
  const struct {
    std::string content, sent;
  } cases[] = {
      {full + "\r\nB", full + "\r\nB\r\n"},          // CR the last byte, LF the next buffer's first
      {full + "b\r\nC", full + "b\r\nC\r\n"},        // the line end opens the next buffer
      {full + "b\x1aZ", full + "b\r\n"},             // Ctrl-Z the next buffer's first byte
      {full + "b", full + "b\r\n"},                  // the file ends with the buffer
      {full + "\r\n\r\nC", full + "\r\n\r\nC\r\n"},  // an empty line after the boundary
  };
  for (const auto& c : cases) EXPECT_EQ(Show(c.content), c.sent) << c.content.size();
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ShowTextFileTest, PagingCountsLines) {
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "line " + std::to_string(i) + "\r\n";
  const struct {
    uint16_t pageLength;
    std::size_t prompts;
  } cases[] = {
      {24, 2},                                      // after lines 23 and 46
      {1, 50}, {0, 0}, {257, 0}, {52, 0}, {51, 1},  // the prompt after the last line
      {50, 1},
  };
  for (const auto& c : cases) {
    DoorInfo.SetPageLength(c.pageLength);
    AnswerWith('y');
    std::string sent = Show(fifty, true);
    EXPECT_EQ(Count(sent, kMore), c.prompts) << c.pageLength;
    EXPECT_EQ(Count(sent, "line "), 50u) << c.pageLength;
  }
  // Unpaged, no prompt whatever the page length.
  DoorInfo.SetPageLength(1);
  EXPECT_EQ(Count(Show(fifty, false), kMore), 0u);
}

TEST_F(ShowTextFileTest, EmptyLinesCountEverySecondOne) {
  // "A", "", "B": two counted lines, so a page length of 3 prompts once, after "B".
  DoorInfo.SetPageLength(3);
  AnswerWith('y');
  std::string sent = Show("A\r\n\r\nB\r\nC\r\n", true);
  EXPECT_EQ(sent, std::string("A\r\n\r\nB\r\n\x1b[s") + kMore + "\x1b[uC\r\n");
}

TEST_F(ShowTextFileTest, NoAtThePromptStops) {
  DoorInfo.SetPageLength(2);
  for (uint8_t key : {uint8_t{'n'}, uint8_t{'N'}}) {
    AnswerWith(key);
    std::string sent = Show("1\r\n2\r\n3\r\n", true);
    EXPECT_EQ(sent, std::string("1\r\n\x1b[s") + kMore + "\r\n") << key;
  }
  for (uint8_t key : {uint8_t{'Y'}, uint8_t{13}, uint8_t{27}}) {
    AnswerWith(key);
    EXPECT_EQ(Count(Show("1\r\n2\r\n3\r\n", true), "3\r\n"), 1u) << int(key);
  }
}

TEST_F(ShowTextFileTest, CarrierLossStopsQuietly) {
  CarrierCheck = true;
  Line().Carrier = false;
  EXPECT_EQ(Show("A\r\nB\r\n"), "");
}

}  // namespace

namespace {

// A file that opens but cannot be read ends the program through a run-time error.
// A screen file the BBS keeps open with readers kept out (rewriting it) is tried a bounded
// number of times, then skipped: the call goes on without it.
TEST_F(ShowTextFileTest, AFileTheBbsKeepsUnreadableIsTriedThenSkipped) {
  constexpr uint8_t kReadWrite = 0x02, kDenyRead = 0x30;
  WriteFile(dir.Host("SCREEN.TXT"), "shown\r\n");
  platform::DosHandle bbs = platform::kNoHandle;
  ASSERT_EQ(platform::DosOpen(dir.Dos() + "SCREEN.TXT", kReadWrite | kDenyRead, bbs), 0);
  const int32_t before = platform::host::SharingRefusals();
  Line().Sent.clear();
  DisplayFile(dir.Dos() + "SCREEN.TXT", false);
  EXPECT_EQ(Line().Sent, "");
  EXPECT_EQ(platform::host::SharingRefusals() - before, 101);  // as designed
  platform::DosClose(bbs);
  EXPECT_EQ(Show("shown\r\n"), "shown\r\n");
}

TEST(ShowTextFileErrors, ReadErrorIsARunError) {
  platform::host::ThrowOnHalt(true);
  vaskor::CarrierCheck = false;
  try {
    vaskor::DisplayFile("/proc/self/mem", false);
    FAIL() << "the read error went unnoticed";
  } catch (const platform::host::HaltCalled& halt) {
    EXPECT_EQ(halt.code, 100);
  }
  EXPECT_TRUE(platform::RunErrorPending());
  EXPECT_EQ(platform::RunErrorCode(), 100);
}

}  // namespace
