// Pipe codes, "@X" colour codes and the SGR builders, as tables of cases.
#include "kit/output/colour_codes.h"

#include <gtest/gtest.h>

#include "kit/core/bbs_records.h"
#include "kit/core/settings.h"

namespace vaskor {
namespace {

const std::string E = "\x1b";

struct Case {
  std::string input, expected;
};

class CodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AnsiEnabled = true;
    BbsConfig.SetColourSequence1(E + "[0;32m");
    BbsConfig.SetColourSequence2(E + "[1;33m");
    BbsConfig.SetColourSequence3("|07@X1F");  // inserted as stored, never scanned again
    BbsConfig.SetColourSequence4(E + "[5;36m");
  }
  static std::string Pipe(std::string text) {
    ExpandPipeCodes(text);
    return text;
  }
  static std::string Colour(std::string text) {
    ExpandColourCodes(text);
    return text;
  }
};

TEST_F(CodesTest, AttributeSequence) {
  const std::pair<uint8_t, std::string> cases[] = {
      {0, E + "[0;30"},   {7, E + "[0;37"},    {9, E + "[0;1;34"},   {15, E + "[0;1;37"},
      {128, E + "[5;30"}, {132, E + "[5;31"},  {143, E + "[5;1;37"}, {6, E + "[0;33"},
      {3, E + "[0;36"},   {136, E + "[5;1;30"}};
  for (const auto& [attribute, sequence] : cases) {
    EXPECT_EQ(AttributeSequence(attribute), sequence) << int(attribute);
  }
  for (uint8_t c = 0; c < 8; ++c) {
    EXPECT_EQ(BackgroundSequence(c), E + "[4" + "04261537"[c]) << int(c);
  }
}

// Every row group of the pipe table.
TEST_F(CodesTest, PipeTable) {
  const Case cases[] = {
      {"|00", E + "[0;30m"},
      {"|07", E + "[0;37m"},
      {"|12", E + "[0;1;31m"},
      {"|15", E + "[0;1;37m"},
      {"|20", E + "[5;30m"},
      {"|27", E + "[5;37m"},
      {"|35", E + "[5;1;37m"},
      {"|40", E + "[40m"},
      {"|41", E + "[44m"},
      {"|47", E + "[47m"},
      {"|51", E + "[0;32m"},
      {"|52", E + "[1;33m"},
      {"|53", "|07@X1F"},
      {"|54", E + "[5;36m"},
      {"|16", ""},
      {"|19", ""},
      {"|36", ""},
      {"|39", ""},
      {"|48", ""},
      {"|50", ""},
      {"|55", ""},
      {"|59", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Pipe("a" + c.input + "b"), "a" + c.expected + "b") << c.input;
}

TEST_F(CodesTest, PipeScanRules) {
  const Case cases[] = {
      {"|07Hello", E + "[0;37mHello"},
      {"||07x", "|" + E + "[0;37mx"},  // the second "|" starts the code
      {"end|0", "end|0"},              // one digit at the very end
      {"end|", "end|"},
      {"|6x|7|99", "|6x|7|99"},  // first digit above 5
      {"|0x", "|0x"},            // digit and letter
      {"|ab", "|ab"},
      {"|1|07", "|1" + E + "[0;37m"},
      {"|14", E + "[0;1;33m"},             // a code at the very end
      {"a|16b|18c", "abc"},                // removed codes keep the text around them once
      {"@X1F|07", "@X1F" + E + "[0;37m"},  // colour codes are not pipe codes
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Pipe(c.input), c.expected) << c.input;
}

// Every row group of the colour-code table and the telling rows.
TEST_F(CodesTest, ColourTable) {
  const Case cases[] = {
      {"00", E + "[0m" + E + "[0;30m"},
      {"07", E + "[0m" + E + "[0;37m"},
      {"0F", E + "[0m" + E + "[1;37m"},
      {"17", E + "[0;37;44m"},
      {"1E", E + "[1;33;44m"},
      {"1F", E + "[0;1;44m"},
      {"20", E + "[0;30;42m"},
      {"4F", E + "[0;1;41m"},
      {"6A", E + "[1;32;43m"},
      {"70", E + "[0;30;47m"},
      {"7E", E + "[1;33;47m"},
      {"7F", E + "[0;1;47m"},
      {"80", E + "[0;30m" + E + "[5m"},
      {"87", E + "[0;37m" + E + "[5m"},
      {"88", E + "[1;30m" + E + "[5m"},
      {"89", E + "[1;34m" + E + "[5m"},
      {"8F", E + "[1;37m" + E + "[5m"},
      {"90", E + "[00m"},
      {"91", E + "[0;32m"},
      {"92", E + "[1;33m"},
      {"93", "|07@X1F"},
      {"94", E + "[5;36m"},
      {"95", ""},
      {"9F", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Colour("a@X" + c.input + "b"), "a" + c.expected + "b") << c.input;
  }
}

TEST_F(CodesTest, ColourScanRules) {
  const Case cases[] = {
      {"@x1e", E + "[1;33;44m"},  // lower case "x" and hex digit: the same row
      {"@X1e", E + "[1;33;44m"},
      {"@XA0", "@XA0"},  // first digit a letter
      {"@X1G", "@X1G"},  // second digit not hexadecimal
      {"@X0g", "@X0g"},  // a letter past f, lower case
      {"@X1W", "@X1W"},  // a capital past F
      {"@Y17", "@Y17"},
      {"@X1", "@X1"},  // too short at the very end
      {"@", "@"},
      {"mail@host", "mail@host"},
      {"@@X17", "@" + E + "[0;37;44m"},
      {"before@X95after", "beforeafter"},  // no row: removed, text kept once
      {"@X17", E + "[0;37;44m"},           // at the very end
      {"@X90@X07", E + "[00m" + E + "[0m" + E + "[0;37m"},
  };
  for (const Case& c : cases) EXPECT_EQ(Colour(c.input), c.expected) << c.input;
}

TEST_F(CodesTest, WithoutAnsiCodesAreRemovedAndNothingInserted) {
  AnsiEnabled = false;
  EXPECT_EQ(Pipe("|07word|14 |6 |4"), "word |6 |4");
  EXPECT_EQ(Colour("@X1Fword@X95@XA0"), "word@XA0");
}

TEST_F(CodesTest, ExpansionIsCutAt255) {
  std::string pipes;
  for (int i = 0; i < 85; ++i) pipes += "|07";  // 255 characters, each code 7 out
  std::string expanded = Pipe(pipes);
  ASSERT_EQ(expanded.size(), 255u);
  EXPECT_EQ(expanded.substr(0, 7), E + "[0;37m");
  EXPECT_EQ(expanded.substr(252), E + "[0");  // the 37th sequence, cut

  std::string colours;
  for (int i = 0; i < 63; ++i) colours += "@X0F";  // 252 characters, each code 11 out
  colours += "xyz";
  expanded = Colour(colours);
  ASSERT_EQ(expanded.size(), 255u);
  EXPECT_EQ(expanded.substr(0, 11), E + "[0m" + E + "[1;37m");
}

}  // namespace
}  // namespace vaskor
