// The kit's bytes as a VT terminal with UTF-8 gets them: tables of what the kit sends and what
// goes to the caller, sequences split across writes, and the bound on what a byte grows to.
#include "platform/linux/lines/vt_output.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform::host {
namespace {

// ESC stands apart from the text after it because a hex escape takes in as many hex digits as
// follow: "\x1b7" would be read as one escape, not as ESC and a 7.
const std::string ESC = "\x1b", CSI = "\x1b[";

// A fresh VtOutput for each call, so no colour, column or saved cursor carries over from one case
// to the next.
std::string Adapted(const std::string& sent) {
  VtOutput vt;
  std::string out;
  // char may be signed, which would make a glyph such as 0xC9 negative; the cast gives Send the
  // byte's value, 201.
  for (char byte : sent) vt.Send(static_cast<uint8_t>(byte), out);
  // A sequence still open at the end is held by the adapter and not yet in the output. Release
  // sends it, which is how "x" and an unfinished CSI 1;3 come out whole.
  vt.Release(out);
  return out;
}

// One row of a table. The name becomes part of the test's name, so within a table it must be
// unique and made of letters and digits.
struct Case {
  const char* name;
  // sent holds the kit's bytes in code page 437, wire the UTF-8 expected for them. As std::string
  // both can carry a NUL byte, but a literal with one needs its length given, as the case of the
  // controls does with 6.
  std::string sent, wire;
};

// googletest finds this by argument-dependent lookup and shows the name for a failed case. Without
// it the message would be a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class VtOutputTest : public ::testing::TestWithParam<Case> {};

// The comparison is byte for byte, so a rendition that looks the same but lists its parameters in
// another order fails: a background is expected before a foreground, as in 0;44;32.
TEST_P(VtOutputTest, SendsWhatTheAnsiBbsTerminalWouldShow) {
  EXPECT_EQ(Adapted(GetParam().sent), GetParam().wire);
}

// One byte in may be several out: 0xC9 becomes U+2554, three bytes in UTF-8. Control codes outside
// the few that keep their meaning are drawn as the PC draws them, so 0x0C is a glyph here and not
// a form feed.
INSTANTIATE_TEST_SUITE_P(
    Glyphs, VtOutputTest,
    ::testing::Values(Case{"AsciiAsItIs", "Quendril 1.0 ~", "Quendril 1.0 ~"},
                      Case{"BoxesShadesAndBlocks", "\xc9\xcd\xbb\xb0\xb1\xb2\xdb\xfe",
                           "\u2554\u2550\u2557\u2591\u2592\u2593\u2588\u25a0"},
                      Case{"AccentsAndGreek", "\x82\x94\x9b\xe0\xe1\xff",
                           "\u00e9\u00f6\u00a2\u03b1\u00df\u00a0"},
                      Case{"TheSevenControlsStay", std::string("\0\a\b\t\n\r", 6),
                           std::string("\0\a\b\t\n\r", 6)},
                      Case{"OtherControlsAreGlyphs", "\x01\x02\x0b\x0c\x0e\x10\x18\x1a\x1f\x7f",
                           "\u263a\u263b\u2642\u2640\u266b\u25ba\u2191\u2192\u25bc\u2302"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bold never goes out as 1: it is remembered and moves the foreground up by 60, so 0;1;36 becomes
// 0;96. With no colour set it is white that brightens, so a lone 1 gives 97; a 32 after it gives
// 92, and 22 then sends 22;32 to bring the plain green back. A line feed under a background is
// wrapped in 49 and the background again, so that the scrolled-in line is black. A restore is
// followed by the rendition now in force, starting from 0, since the VT terminal's restore also
// brings back the colours of the save.
INSTANTIATE_TEST_SUITE_P(
    Sequences, VtOutputTest,
    ::testing::Values(
        Case{"ClearScreenAlsoHomes", CSI + "2Jx", CSI + "2J" + CSI + "Hx"},
        Case{"PartialErasesAsTheyAre", CSI + "J" + CSI + "0J" + CSI + "1J" + CSI + "0K" + CSI + "K",
             CSI + "J" + CSI + "0J" + CSI + "1J" + CSI + "0K" + CSI + "K"},
        // The "More" prompt: ANSI.SYS's save and restore, which leave the colour alone.
        Case{"SaveAndRestoreAreDecscAndDecrc", CSI + "0;1;31m" + CSI + "s" + "More" + CSI + "u",
             CSI + "0;91m" + ESC + "7More" + ESC + "8" + CSI + "0;91m"},
        Case{"RestoreGivesTheColourSetSince",
             CSI + "s" + CSI + "0;32;44m" + CSI + "5m" + "x" + CSI + "u",
             ESC + "7" + CSI + "0;44;32m" + CSI + "5mx" + ESC + "8" + CSI + "0;5;44;32m"},
        // The restore's colour is the VT terminal's: a later default foreground is sent.
        Case{"AfterARestoreTheNextColourIsSent",
             CSI + "32m" + CSI + "s" + CSI + "u" + CSI + "4;39m",
             CSI + "32m" + ESC + "7" + ESC + "8" + CSI + "0;32m" + CSI + "4;39m"},
        // An extended colour is the VT terminal's own: its restore sends it again as it came.
        Case{"RestoreGivesAnExtendedColourBack",
             CSI + "38;5;196m" + CSI + "s" + "x" + CSI + "u" + "y",
             CSI + "38;5;196m" + ESC + "7x" + ESC + "8" + CSI + "0;38;5;196my"},
        Case{"RestoreGivesAnExtendedBackgroundBack",
             CSI + "31;48;2;1;2;3;4m" + CSI + "s" + CSI + "u",
             CSI + "48;2;1;2;3;4;31m" + ESC + "7" + ESC + "8" + CSI + "0;4;48;2;1;2;3;31m"},
        Case{"AfterRestoringAnExtendedColourTheDefaultIsSent",
             CSI + "38;5;9m" + CSI + "s" + CSI + "u" + CSI + "39m",
             CSI + "38;5;9m" + ESC + "7" + ESC + "8" + CSI + "0;38;5;9m" + CSI + "39m"},
        Case{"SaveWithParametersIsAnotherSequence", CSI + "1;80s", CSI + "1;80s"},
        Case{"BoldIsTheBrightColour", CSI + "0;1;36mA" + CSI + "0;37mB",
             CSI + "0;96mA" + CSI + "0;37mB"},
        Case{"BoldStaysForTheNextColour", CSI + "1m" + CSI + "32m" + CSI + "22m",
             CSI + "97m" + CSI + "92m" + CSI + "22;32m"},
        Case{"BoldAfterTheColour", CSI + "33;1;44m", CSI + "44;93m"},
        Case{"BrightWhiteOnABackground", CSI + "0;1;44m", CSI + "0;44;97m"},
        Case{"BrightForegroundsAsTheyCame", CSI + "90mA" + CSI + "97mB" + CSI + "1;95mC",
             CSI + "90mA" + CSI + "97mB" + CSI + "95mC"},
        Case{"BlinkingForegrounds", CSI + "5;37m" + CSI + "1;30m" + CSI + "5m",
             CSI + "5;37m" + CSI + "90m" + CSI + "5m"},
        Case{"ResetsAsTheyCame", CSI + "1m" + CSI + "0m" + CSI + "00m" + CSI + "m" + CSI + ";36m",
             CSI + "97m" + CSI + "0m" + CSI + "00m" + CSI + "m" + CSI + ";36m"},
        Case{"ALineFeedScrollsInBlack", CSI + "44mx\r\n" + CSI + "0m\n",
             CSI + "44mx\r" + CSI + "49m\n" + CSI + "44m" + CSI + "0m\n"},
        Case{"BrightBackgroundsScrollInBlackToo", CSI + "100mx\n" + CSI + "107my\n",
             CSI + "100mx" + CSI + "49m\n" + CSI + "100m" + CSI + "107my" + CSI + "49m\n" + CSI +
                 "107m"},
        Case{"AnExtendedBackgroundScrollsInBlackToo", CSI + "48;5;17mx\n",
             CSI + "48;5;17mx" + CSI + "49m\n" + CSI + "48;5;17m"},
        Case{"ModesAndBackgroundsPass", CSI + "4;7;49;3m" + CSI + "24;27m",
             CSI + "4;7;49;3m" + CSI + "24;27m"},
        Case{"ExtendedColoursPass", CSI + "38;5;196;1m" + CSI + "48;2;1;2;3m",
             CSI + "38;5;196m" + CSI + "48;2;1;2;3m"},
        Case{"CursorAndOtherSequencesPass",
             CSI + "10;20H" + CSI + "1A" + CSI + "2B" + CSI + "3D" + CSI + "?25l" + CSI + "6n",
             CSI + "10;20H" + CSI + "1A" + CSI + "2B" + CSI + "3D" + CSI + "?25l" + CSI + "6n"},
        Case{"EscapesPass", ESC + "(B" + ESC + "M" + ESC + "7", ESC + "(B" + ESC + "M" + ESC + "7"},
        // The bytes of a sequence are never glyphs; one broken off leaves the rest as text.
        Case{"ABrokenSequenceGoesAsItWas", CSI + "3\xc9" + ESC + "\x01",
             CSI + "3\u2554" + ESC + "\u263a"},
        Case{"ABrokenEscapeLeavesArtAsText", ESC + "(\xc9" + ESC + " \xb0",
             ESC + "(\u2554" + ESC + " \u2591"},
        Case{"EscEscStartsAgain", ESC + CSI + "2J", ESC + CSI + "2J" + CSI + "H"},
        Case{"ASequenceTooLongToHoldGoesUnread", CSI + std::string(40, '1') + "m\x01",
             CSI + std::string(40, '1') + "m\u263a"},
        Case{"ASequenceLeftOpenGoesAtTheEnd", "x" + CSI + "1;3", "x" + CSI + "1;3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The PC's screen wraps after column 80 at once; the VT terminal is told so.
INSTANTIATE_TEST_SUITE_P(
    Columns, VtOutputTest,
    ::testing::Values(
        Case{"AFullLineWraps", std::string(80, 'a') + "b", std::string(80, 'a') + "\r\nb"},
        Case{"AFullLineThenCrLfLeavesABlankLine", std::string(80, '\xdb') + "\r\n",
             [] {
               // Each block is three bytes in UTF-8, so the row is built by appending; the
               // std::string constructor that repeats a char can't do it.
               std::string row;
               for (int i = 0; i < 80; ++i) row += "\u2588";
               // The first CR LF is the wrap after the 80th block, the second is the one that was
               // sent, which moves down once more and leaves the blank line.
               return row + "\r\n\r\n";
             }()},
        Case{"CrStartsAgain", std::string(79, 'a') + "\r" + std::string(79, 'b'),
             std::string(79, 'a') + "\r" + std::string(79, 'b')},
        Case{"PlacedNearTheEdge", CSI + "18;75H" + "123456", CSI + "18;75H123456\r\n"},
        Case{"MovedAndPlacedPastTheEdgeStopAtIt",
             CSI + "1;200H" + "x" + CSI + "5;70H" + CSI + "20C" + "y",
             CSI + "1;200Hx\r\n" + CSI + "5;70H" + CSI + "20Cy\r\n"},
        Case{"BackAndTabs", CSI + "1;80H" + CSI + "D" + "ab\b\b" + "\t\t" + "c",
             CSI + "1;80H" + CSI + "Dab\r\n\b\b\t\tc"},
        Case{"TabsStopAtTheLastColumn", std::string(10, '\t') + "x",
             std::string(10, '\t') + "x\r\n"},
        Case{"RestoreTakesTheSavedColumn",
             std::string(70, 'a') + CSI + "s" + "\r" + CSI + "u" + std::string(10, 'b'),
             std::string(70, 'a') + ESC + "7\r" + ESC + "8" + CSI + "0m" + std::string(10, 'b') +
                 "\r\n"},
        Case{"ClearScreenStartsAtColumnOne",
             std::string(50, 'a') + CSI + "2J" + std::string(80, 'b'),
             std::string(50, 'a') + CSI + "2J" + CSI + "H" + std::string(80, 'b') + "\r\n"},
        Case{"ColumnAbsolute", CSI + "80G" + "x", CSI + "80Gx\r\n"},
        // Sequences that move nothing, up to their final bytes: the column stays.
        Case{"InsertCharactersEndsAtItsFinal", CSI + "1;80H" + CSI + "2@" + "x",
             CSI + "1;80H" + CSI + "2@x\r\n"},
        Case{"ASequenceTooLongToHoldEndsAtItsFinal",
             CSI + "1;79H" + CSI + std::string(40, '1') + "@xy",
             CSI + "1;79H" + CSI + std::string(40, '1') + "@xy\r\n"},
        Case{"EscSpaceIsAnEscapeNotText", CSI + "1;79H" + ESC + " Fab",
             CSI + "1;79H" + ESC + " Fab\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sequence split across writes, at every place, comes out as the whole one does.
TEST(VtOutput, ASequenceSplitAnywhereIsReadWhole) {
  // Holds each kind of rewriting: glyphs, a bold colour, a clear screen, a save and a restore. The
  // colour goes out as 0;93, and again after the restore.
  const std::string text = "\xc9" + CSI + "0;1;33m" + "Q" + CSI + "2J" + CSI + "s\xcd" + CSI + "u";
  const std::string whole = Adapted(text);
  // The cut runs from 1 to one short of the length, so neither part is empty.
  for (size_t cut = 1; cut < text.size(); ++cut) {
    VtOutput vt;
    std::string out;
    for (size_t i = 0; i < cut; ++i) vt.Send(static_cast<uint8_t>(text[i]), out);
    const std::string first = out;
    for (size_t i = cut; i < text.size(); ++i) vt.Send(static_cast<uint8_t>(text[i]), out);
    // No Release is needed before comparing: the text ends with the final byte of the restore, so
    // nothing is held.
    EXPECT_EQ(out, whole) << cut;
    // The result is 0 only if the output at the cut is a prefix of the whole. A sequence that may
    // yet be rewritten must therefore be held, not sent in part.
    EXPECT_EQ(whole.compare(0, first.size(), first), 0) << cut;  // nothing sent is taken back
  }
}

// Streams of sequences, controls, glyphs and runs that pass the last column, in random order.
std::string RandomStream(uint32_t seed) {
  // Fragments rather than whole sequences, so that chance joins them into complete, broken and
  // overlong ones. Two runs of nines after a CSI make 60 digits, more than the 40 that are already
  // too long to hold, and 85 letters pass column 80 from any starting column.
  static const std::vector<std::string> pieces = {CSI,
                                                  ESC,
                                                  "m",
                                                  "J",
                                                  "s",
                                                  "u",
                                                  "H",
                                                  "2",
                                                  ";",
                                                  "1",
                                                  "38",
                                                  "5",
                                                  "\xdb",
                                                  "\x01",
                                                  "\r",
                                                  "\n",
                                                  "\t",
                                                  "\b",
                                                  "?",
                                                  "(",
                                                  std::string(30, '9'),
                                                  std::string(85, 'a')};
  // The standard fixes what mt19937 yields for a seed, so a seed printed by a failure gives the
  // same stream again anywhere.
  std::mt19937 random(seed);
  std::string stream;
  while (stream.size() < 2000) stream += pieces[random() % pieces.size()];
  // Between 2000 and 2084 bytes, as the last piece may add up to 85. It may stop in the middle of
  // a sequence.
  return stream;
}

// What a line counts as queued: for every byte, the output plus what a held sequence may
// still become grows by no more than kMostBytesPerByte, and the reservation covers what the
// sequence does become.
TEST(VtOutput, NoByteGrowsPastTheBoundAndTheReservationCoversTheSequence) {
  long most = 0;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    const std::string stream = RandomStream(seed);
    VtOutput vt;
    std::string out;
    for (char byte : stream) {
      const size_t before = out.size() + vt.Reserved();
      const size_t reserved = vt.Reserved();
      vt.Send(static_cast<uint8_t>(byte), out);
      // Both totals are made signed before subtracting, because the total can fall: from 120 to
      // 115 must give -5, where size_t would wrap to a huge number.
      const long grown = static_cast<long>(out.size() + vt.Reserved()) - static_cast<long>(before);
      ASSERT_LE(grown, static_cast<long>(VtOutput::kMostBytesPerByte)) << seed;
      // A smaller reservation means held bytes were settled. With 100 bytes out and 20 reserved,
      // the output may then be 120 at most, the byte that settled them included.
      if (vt.Reserved() < reserved) {
        ASSERT_LE(out.size(), before) << seed;
      }
      most = std::max(most, grown);
    }
    // The stream may leave a sequence open; what Release sends for it must fit in the reservation
    // too.
    const size_t before = out.size() + vt.Reserved();
    vt.Release(out);
    EXPECT_LE(out.size(), before);
  }
  // A block in column 80 already grows by 5, three bytes of UTF-8 and a CR LF, so only a larger
  // step passes.
  EXPECT_GT(most, 5);  // the reservation of a sequence was taken
}

// The longest rendition a restore sets again: every mode and two extended colours of the
// longest kind, each number the largest read.
TEST(VtOutput, TheLongestRestoreStaysInTheBound) {
  VtOutput vt;
  std::string out;
  // The text stops after the last CSI, so that the growth measured below is that of the final u
  // alone.
  for (char byte : CSI + "4;5;7;8m" + CSI + "38;2;99999;99999;99999m" + CSI +
                       "48;2;99999;99999;99999m" + CSI + "s" + CSI) {
    vt.Send(static_cast<uint8_t>(byte), out);
  }
  const long before = static_cast<long>(out.size() + vt.Reserved());
  vt.Send('u', out);
  EXPECT_LE(static_cast<long>(out.size() + vt.Reserved()) - before,
            static_cast<long>(VtOutput::kMostBytesPerByte));
  // The five nines sent come back as four, and the background goes before the foreground although
  // it was set second.
  EXPECT_NE(out.find("48;2;9999;9999;9999;38;2;9999;9999;9999m"), std::string::npos) << out;
}

// A line appends a byte TakeAsIs takes itself: the output is what Send gives throughout.
TEST(VtOutput, WhatTakeAsIsTakesIsWhatSendWouldHaveSent) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    const std::string stream = RandomStream(seed);
    // Both adapters get the same stream: one through Send alone, the other offering each byte to
    // TakeAsIs first.
    VtOutput sent, taking;
    std::string out, taken;
    size_t taken_as_is = 0;
    for (char byte : stream) {
      sent.Send(static_cast<uint8_t>(byte), out);
      // On true the caller appends the byte and Send never sees it, so TakeAsIs must have counted
      // its column itself. On false Send gets the same byte, so TakeAsIs must have changed
      // nothing.
      if (taking.TakeAsIs(static_cast<uint8_t>(byte))) {
        taken += byte;
        ++taken_as_is;
      } else {
        taking.Send(static_cast<uint8_t>(byte), taken);
      }
      // Compared after every byte, so a failure stops at the first one where the two part.
      ASSERT_EQ(taken, out) << seed;
    }
    // Without this the test would also pass if TakeAsIs refused every byte.
    EXPECT_GT(taken_as_is, 0u);
  }
}

}  // namespace
}  // namespace platform::host
