// The text helpers as tables of cases, the file test on a temporary directory and the
// Shift flags.
#include "kit/console/text_helpers.h"

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"

namespace vaskor {
namespace {

// Turns text into 16-bit numbers and numbers into text, pads, centres, cuts and upper-cases
// strings, and probes for a file and the Shift keys, comparing each result with a fixed
// expectation. The string cases need no setup. The file case works in its own scratch directory,
// and the Shift case first writes the keyboard flags into the BIOS data area that the helper
// reads.
TEST(TextHelpers, TextToNumber) {
  // Leading blanks and a sign are accepted, but a trailing blank is not. Malformed or out-of-range
  // text gives 0, so a caller cannot tell it from a real "0"; 32768, one past the maximum, gives 0
  // and does not wrap to -32768.
  const std::pair<std::string, int16_t> cases[] = {
      {"", 0},      {"0", 0},     {"42", 42}, {"-7", -7}, {"+7", 7},        {"  12", 12},
      {"12a", 0},   {"12 ", 0},   {"-", 0},   {" ", 0},   {"32767", 32767}, {"-32768", -32768},
      {"32768", 0}, {"99999", 0}, {"1-2", 0}, {"007", 7},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(TextToNumber(text), value) << text;
}

TEST(TextHelpers, NumberText) {
  EXPECT_EQ(NumberText(-5, 3), " -5");
  EXPECT_EQ(NumberText(12345, 3), "12345");  // never cut
  EXPECT_EQ(NumberText(0, 0), "0");
  EXPECT_EQ(NumberText(7, 4), "   7");
  EXPECT_EQ(NumberText(-2147483647 - 1, 0), "-2147483648");
  EXPECT_EQ(NumberText(1, 255).size(), 255u);
}

TEST(TextHelpers, PadRightCentreLeftUpper) {
  EXPECT_EQ(PadRight("abc", 5, '.'), "abc..");
  EXPECT_EQ(PadRight("abc", 2, '.'), "ab");
  EXPECT_EQ(PadRight("abc", 0, '.'), "");
  EXPECT_EQ(PadRight("", 3, ' '), "   ");
  // An odd remainder goes to the right: 5 - 2 leaves 3 fill characters, one before and two after.
  EXPECT_EQ(CentreText("ab", 5, '*'), "*ab**");
  // Cutting follows the same rule: of 3 surplus characters one goes from the left and two from the
  // right.
  EXPECT_EQ(CentreText("abcdef", 3, '*'), "bcd");
  EXPECT_EQ(CentreText("abcdefg", 4, '*'), "bcde");
  EXPECT_EQ(CentreText("abc", 3, '*'), "abc");
  EXPECT_EQ(CentreText("", 4, '-'), "----");
  EXPECT_EQ(CentreText("abc", 0, '-'), "");
  EXPECT_EQ(LeftText("abcdef", 3), "abc");
  EXPECT_EQ(LeftText("ab", 5), "ab");
  EXPECT_EQ(LeftText("ab", 0), "");
  // The brace follows 'z' directly in ASCII, so it catches a range one too wide; the byte 81h must
  // pass through unchanged.
  EXPECT_EQ(UpperCase("Hello, wOrld z{\x81"), "HELLO, WORLD Z{\x81");
}

TEST(TextHelpers, FileExists) {
  testing::ScratchDir dir;
  testing::WriteFile(dir.Host("file.txt"), "x");
  EXPECT_TRUE(FileExists(dir.Host("file.txt")));
  EXPECT_FALSE(FileExists(dir.Host("missing.txt")));
  EXPECT_FALSE(FileExists(dir.path()));  // a directory is not a file
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(dir.Host("nodir/file.txt")));
}

// Bits 0 and 1 are the two Shift keys and either is enough; FCh sets every other bit and must not
// count.
TEST(TextHelpers, ShiftKeyDown) {
  const std::pair<uint8_t, bool> cases[] = {{0x00, false}, {0x01, true},  {0x02, true},
                                            {0x03, true},  {0x04, false}, {0xFC, false}};
  for (const auto& [flags, down] : cases) {
    platform::PokeByte(platform::kBiosDataSegment, platform::kBiosShiftFlags, flags);
    EXPECT_EQ(ShiftKeyDown(), down) << int(flags);
  }
}

}  // namespace
}  // namespace vaskor
