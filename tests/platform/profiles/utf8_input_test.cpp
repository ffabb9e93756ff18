// A VT caller's UTF-8 keys as the door reads them: tables of what the terminal sends, in the
// reads it arrives in, and the CP437 bytes that come of it.
#include "platform/linux/lines/utf8_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::host {
namespace {

// Feeds a caller's bytes to a Utf8Input one at a time and compares the CP437 bytes it gives with a
// table. Each row starts with a new input, so a character cut between reads is completed from
// state held inside it. ASCII, controls and key sequences come out unchanged, while malformed, cut
// or unmapped characters add nothing.
struct Case {
  const char* name;
  std::vector<std::string> reads;
  std::string keys;
};

class Utf8InputTest : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8InputTest, EachCharacterIsItsCp437ByteOrNothing) {
  Utf8Input input;
  std::string keys;
  // Nothing tells the input where a read ends, so a read's end alone never drops a half character.
  for (const std::string& read : GetParam().reads)
    for (char byte : read) input.Feed(static_cast<uint8_t>(byte), keys);
  EXPECT_EQ(keys, GetParam().keys);
}

// In the split row E2, 95 and 94 arrive in three reads and give the single byte C9. In the cut row
// E2 95 is followed by ESC, so those two bytes are lost and ESC still counts. The first row gives
// its length, 8, to keep the final NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8InputTest,
    ::testing::Values(Case{"AsciiAndControlsAsTheyAre",
                           {std::string("ab 1\r\x7f\x03\0", 8)},
                           std::string("ab 1\r\x7f\x03\0", 8)},
                      Case{"KeySequencesUntouched",
                           {"\x1b[A\x1bOP\x1b[5~\x1b[1;2C"},
                           "\x1b[A\x1bOP\x1b[5~\x1b[1;2C"},
                      Case{"AccentsAndSigns",
                           {"\u00e9\u00c7\u00a3\u00bd\u00df\u00a0"},
                           "\x82\x80\x9c\xab\xe1\xff"},
                      Case{"ThreeByteGlyphs",
                           {"\u2554\u2550\u2591\u25a0\u03c0\u2302"},
                           "\xc9\xcd\xb0\xfe\xe3\x7f"},
                      Case{"TheGlyphsOfControlCodes", {"\u263a\u2640"}, "\x01\x0c"},
                      Case{
                          "SplitAcrossReads", {"x\xe2", "\x95", "\x94y\xc3", "\xa9"}, "x\xc9y\x82"},
                      Case{"AltWithAnAccent", {"\x1b\u00e9"}, "\x1b\x82"},
                      Case{"NoCp437CharacterGivesNothing", {"a\u20ac\u00c0\U0001F600b"}, "ab"},
                      Case{"MalformedGivesNothing",
                           {"1\x80"
                            "2\xc0\xaf"
                            "3\xe0\x80\xaf"
                            "4\xed\xa0\x80"
                            "5\xf5\x80\x80\x80"
                            "6\xf4\x90\x80\x80"
                            "7\xfe\xff"
                            "8"},
                           "12345678"},
                      Case{"ACutCharacterIsLostAndTheNextByteCounts",
                           {"\xe2\x95", "\x1b[B", "\xc3", "z"},
                           "\x1b[Bz"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::host
