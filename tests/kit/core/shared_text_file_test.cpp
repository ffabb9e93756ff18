// Text files opened with DOS sharing: the open-mode byte each open uses, the three kinds
// of open, and reading lines and characters with CR LF and Ctrl-Z.
#include "kit/core/shared_text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/kit/core/door_test_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace {

using namespace vaskor;
using doortest::ReadFile;
using vaskor::testing::ScratchDir;
using vaskor::testing::WriteFile;

// The two flags say what other programs may do with the file while it is open. They choose the
// sharing bits in the high digit: 4 denies nothing, 2 denies writing, 3 denies reading, 1 denies
// both. The low digit is the access: 2 for reading and writing, which ResetShared replaces by 0,
// reading, so 0x42 opens as 0x40.
TEST(SharedTextFile, ShareModes) {
  const struct {
    bool read, write;
    uint8_t mode, readOpen;
  } cases[] = {
      {true, true, 0x42, 0x40},
      {true, false, 0x22, 0x20},
      {false, true, 0x32, 0x30},
      {false, false, 0x12, 0x10},
  };
  ScratchDir dir;
  WriteFile(dir.Host("A.TXT"), "x");
  for (const auto& c : cases) {
    SharedTextFile f;
    AssignShared(f, dir.Dos() + "A.TXT", c.read, c.write);
    EXPECT_EQ(FileShareMode, c.mode);
    ASSERT_EQ(ResetShared(f), 0);
    EXPECT_EQ(f.OpenMode, c.readOpen);
    CloseShared(f);
  }
}

TEST(SharedTextFile, ShareModeIsReadAtOpenTime) {
  ScratchDir dir;
  SharedTextFile f;
  AssignShared(f, dir.Dos() + "B.TXT", true, false);
  // The file was assigned under mode 0x22. Changing the mode before the open must show in OpenMode
  // as 0x42, which proves that assigning does not fix it.
  SetShareMode(true, true);
  ASSERT_EQ(AppendShared(f), 0);  // a missing file is created
  EXPECT_EQ(f.OpenMode, 0x42);
  EXPECT_EQ(WriteSharedLine(f, "one"), 0);
  // Each write reaches the file before the next.
  EXPECT_EQ(ReadFile(dir.Host("B.TXT")), "one\r\n");
  CloseShared(f);
  // Rewriting empties the existing file and opens it with access 1, write only, hence 0x41 under
  // the same sharing bits.
  ASSERT_EQ(RewriteShared(f), 0);
  EXPECT_EQ(f.OpenMode, 0x41);
  EXPECT_EQ(ReadFile(dir.Host("B.TXT")), "");
  WriteShared(f, std::string(300, 'z'));
  CloseShared(f);
  ASSERT_EQ(AppendShared(f), 0);
  WriteShared(f, "end");
  CloseShared(f);
  EXPECT_EQ(ReadFile(dir.Host("B.TXT")), std::string(300, 'z') + "end");
}

TEST(SharedTextFile, FailedOpensStayClosed) {
  ScratchDir dir;
  SharedTextFile f;
  AssignShared(f, dir.Dos() + "MISSING.TXT", true, true);
  // 2 is the DOS error for a file not found.
  EXPECT_EQ(ResetShared(f), 2);
  EXPECT_EQ(f.State, SharedFileState::Closed);
  EXPECT_EQ(f.Handle, platform::kNoHandle);
  AssignShared(f, "", true, true);
  EXPECT_EQ(f.NameText(), "");
  EXPECT_NE(ResetShared(f), 0);
  AssignShared(f, std::string(100, 'N'), true, true);
  EXPECT_EQ(f.NameText().size(), 79u);
}

TEST(SharedTextFile, ReadingLines) {
  ScratchDir dir;
  std::string longLine(300, 'L');
  // A lone CR and a lone LF each end a line, as CR LF does. The line of 300 characters comes back
  // as its first 255, and the rest is skipped instead of becoming a line of its own. Ctrl-Z ends
  // the file, so "gone" is not read and no empty line follows "last".
  WriteFile(dir.Host("C.TXT"), "first\r\n\r\nthird\rfourth\n" + longLine +
                                   "\r\nlast\x1a"
                                   "gone\r\n");
  SharedTextFile f;
  AssignShared(f, dir.Dos() + "C.TXT", true, false);
  ASSERT_EQ(ResetShared(f), 0);
  std::vector<std::string> lines;
  std::string line;
  while (!SharedEof(f)) {
    ASSERT_EQ(ReadSharedLine(f, line), 0);
    lines.push_back(line);
  }
  std::vector<std::string> expected = {"first", "", "third", "fourth", std::string(255, 'L'),
                                       "last"};
  EXPECT_EQ(lines, expected);
  CloseShared(f);
}

TEST(SharedTextFile, CharactersAcrossTheBuffer) {
  ScratchDir dir;
  std::string content;
  // The 300 letters need three buffers of 128 bytes. As 128 is no multiple of 26, the second
  // buffer starts with 'y', so reading the first one again would show as a wrong letter.
  for (int i = 0; i < 300; ++i) content += static_cast<char>('a' + i % 26);
  WriteFile(dir.Host("D.TXT"), content);
  SharedTextFile f;
  AssignShared(f, dir.Dos() + "D.TXT", true, true);
  ASSERT_EQ(ResetShared(f), 0);
  std::string read;
  uint8_t ch = 0, peeked = 0;
  uint16_t error = 0;
  while (PeekSharedChar(f, peeked, error)) {
    ASSERT_TRUE(ReadSharedChar(f, ch, error));
    EXPECT_EQ(ch, peeked);
    read += static_cast<char>(ch);
  }
  // The loop ends when the peek returns false. The error must then still be 0, since reaching the
  // end is not a failure.
  EXPECT_EQ(error, 0);
  EXPECT_EQ(read, content);
  EXPECT_TRUE(SharedEof(f));
  CloseShared(f);
}

}  // namespace
