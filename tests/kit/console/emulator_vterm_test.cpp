// The local emulator against libvterm: the same byte streams, the same 80x25 text, colours
// and cursor, wherever both read ANSI X3.64 alike. The sequences where the local screen
// deliberately behaves as a PC console does instead are listed at the end and checked
// against that behaviour.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kit/console/emulator.h"
#include "platform/video.h"
#include "tests/support/vterm_snapshot.h"

namespace vaskor {
namespace {

using testing::PcScreen;
using testing::Snapshot;
constexpr int kColumns = testing::kScreenColumns, kRows = testing::kScreenRows;

// libvterm as an ANSI terminal of 80x25. The bytes 80h-FFh (CP437 glyphs on the PC) reach
// it as private-use characters U+E080..U+E0FF, so that every glyph code stays one cell and
// can be read back as its byte.
class Vterm {
 public:
  Vterm() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Vterm() { vterm_free(vt_); }
  Vterm(const Vterm&) = delete;
  Vterm& operator=(const Vterm&) = delete;

  void Feed(const std::string& bytes) {
    std::string utf8;
    for (char ch : bytes) {
      uint32_t u = static_cast<uint8_t>(ch);
      if (u < 0x80) {
        utf8 += ch;
      } else {
        u += kGlyphBase;
        utf8 += static_cast<char>(0xE0 | (u >> 12));
        utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    vterm_input_write(vt_, utf8.data(), utf8.size());
  }

  Snapshot Screen() const {
    Snapshot s;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        uint32_t u = cell.chars[0];
        uint8_t ch = u == 0 ? ' ' : static_cast<uint8_t>(u >= kGlyphBase ? u - kGlyphBase : u);
        s.cells.push_back({ch, testing::PcAttribute(cell, true)});
      }
    }
    testing::TakeCursor(vt_, s);
    return s;
  }

 private:
  static constexpr uint32_t kGlyphBase = 0xE000;

  VTerm* vt_;
  VTermScreen* screen_;
};

class EmulatorVtermTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetWindow(1, 1, kColumns, kRows);
    LocalWrite("\x1b[0m");
    platform::ClearWindow();
  }
  void ExpectSameScreen(const std::string& bytes) {
    LocalWrite(bytes);
    Vterm vterm;
    vterm.Feed(bytes);
    EXPECT_EQ(PcScreen().Difference(vterm.Screen()), "");
  }
};

const std::string kEsc = "\x1b", kCsi = "\x1b[";

// ANSI art as drawing programs save it: colour changes, CP437 blocks and shades (B0h-DFh,
// where the 8-bit terminal shows the same code), lines shorter than the screen, a reset
// before each line end, and more lines than the screen so that it scrolls.
std::string AnsiArt() {
  std::string art = kCsi + "2J" + kCsi + "H";
  for (int line = 0; line < 40; ++line) {
    art += kCsi + "0m";
    for (int block = 0; block < 12; ++block) {
      int colour = (line + block) % 8;
      art += kCsi + (block % 3 == 0 ? "1;" : "0;") + "3" + std::to_string(colour) + ";4" +
             std::to_string((colour + 3) % 8) + "m";
      for (int i = 0; i < 5; ++i) art += static_cast<char>(0xB0 + (line * 7 + block + i) % 48);
      if (block % 4 == 1) art += "text";
    }
    art += kCsi + "0m\r\n";
  }
  return art;
}

TEST_F(EmulatorVtermTest, AnsiArtScrolledThroughTheScreen) {
  ExpectSameScreen(AnsiArt());
}

TEST_F(EmulatorVtermTest, CursorMovement) {
  ExpectSameScreen(kCsi + "2J" + kCsi + "H" + "home" + kCsi + "10;20Hat 20,10" + kCsi + "3A" +
                   "up" + kCsi + "2B" + "down" + kCsi + "5C" + "fwd" + kCsi + "4D" + "back" + kCsi +
                   "f" + "corner" + kCsi + "25;1Hbottom" + kCsi + ";40Htop" + kCsi + "A" + kCsi +
                   "0B" + kCsi + "12;H" + "col1" + kCsi + "99D" + "<" + kCsi + "0;0H" + "0");
}

TEST_F(EmulatorVtermTest, EraseInDisplayAndLine) {
  std::string fill = kCsi + "2J" + kCsi + "H";
  for (int row = 1; row <= 24; ++row) {
    fill += kCsi + "3" + std::to_string(row % 8) + "m" + std::string(70, 'a' + row % 26) + "\r\n";
  }
  ExpectSameScreen(fill + kCsi + "44m" + kCsi + "20;30H" + kCsi + "0J" + kCsi + "41m" + kCsi +
                   "3;50H" + kCsi + "1J" + kCsi + "0m" + kCsi + "10;5H" + kCsi + "2K" + kCsi +
                   "11;5H" + kCsi + "0K" + kCsi + "42m" + kCsi + "12;60H" + kCsi + "1K" + kCsi +
                   "13;60H" + kCsi + "2K" + kCsi + "14;80H" + kCsi + "1K" + kCsi + "15;1H" + kCsi +
                   "0K" + kCsi + "16;10H" + kCsi + "3J" + kCsi + "5K" + "still here");
}

TEST_F(EmulatorVtermTest, ClearScreenThenHome) {
  ExpectSameScreen("some text\r\nmore" + kCsi + "46m" + kCsi + "2J" + kCsi + "H" + "top");
}

TEST_F(EmulatorVtermTest, EveryColourPair) {
  std::string bytes = kCsi + "2J" + kCsi + "H";
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 8; ++fg) {
      bytes += kCsi + "0;3" + std::to_string(fg) + ";4" + std::to_string(bg) + "mAb";
      bytes += kCsi + "1mC" + kCsi + "5mD" + kCsi + "0m ";
    }
    bytes += "\r\n";
  }
  bytes += kCsi + "7mrev" + kCsi + "32mgreen" + kCsi + "43mbrown" + kCsi + "27mplain";
  bytes += kCsi + "0;34;47m" + kCsi + "7m" + "swap" + kCsi + "0m";
  ExpectSameScreen(bytes);
}

// Random streams in the subset where both agree: cursor placement inside the screen, text
// that stays short of the last column, colours and modes that do not mix bold or blink
// with reverse, erasing, CR LF. (Saving and restoring the cursor, "s" and "u", are not
// compared: this libvterm does not know them; the emulator's own tests cover them.)
// Erasing in reverse video is left out of the subset: the PC (and libvterm 0.1) fill the
// erased cells with the swapped colours, libvterm 0.3 (Debian 13's) with the unswapped ones.
std::string EraseInNormalVideo(bool& reverse) {
  if (!reverse) return "";
  reverse = false;
  return kCsi + "27m";
}

std::string RandomStream(uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % n); };
  std::string bytes;
  int column = 1;
  bool bold = false, blink = false, reverse = false;
  for (int step = 0; step < 200; ++step) {
    switch (pick(9)) {
      case 0: {
        int row = 1 + pick(kRows);
        column = 1 + pick(kColumns);
        bytes += kCsi + std::to_string(row) + ";" + std::to_string(column) + (pick(2) ? "H" : "f");
        break;
      }
      case 1:
      case 2: {
        int n = pick(12);
        for (int i = 0; i < n && column < kColumns; ++i, ++column) {
          bytes += static_cast<char>(pick(4) == 0 ? 0xB0 + pick(48) : 'A' + pick(58));
        }
        break;
      }
      case 3: {
        int v = pick(20);
        std::string p;
        if (v < 8)
          p = "3" + std::to_string(v);
        else if (v < 16)
          p = "4" + std::to_string(v - 8);
        else if (v == 16 && !reverse)
          p = "1", bold = true;
        else if (v == 17 && !reverse)
          p = "5", blink = true;
        else if (v == 18 && !bold && !blink)
          p = "7", reverse = true;
        else
          p = "0", bold = blink = reverse = false;
        bytes += kCsi + p + "m";
        break;
      }
      case 4:
        bytes += EraseInNormalVideo(reverse) + kCsi + std::to_string(pick(3)) + "K";
        break;
      case 5:
        if (pick(4) == 0)
          bytes += EraseInNormalVideo(reverse) + kCsi + std::to_string(pick(2)) + "J";
        break;
      case 6: {
        const char* moves = "ABCD";
        bytes += kCsi + "13;40H" + kCsi + std::to_string(pick(12)) + moves[pick(4)];
        column = 52;  // at most 12 columns on: keep the text short of the edge
        break;
      }
      case 7:
        bytes += kCsi + std::to_string(1 + pick(kRows)) + "H";
        column = 1;
        break;
      case 8:  // a line scrolled in takes black here, the pen's background there
        bytes += kCsi + "0m\r\n";
        bold = blink = reverse = false;
        column = 1;
        break;
    }
  }
  return bytes;
}

TEST_F(EmulatorVtermTest, RandomStreamsOfTheCommonSubset) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SetUp();
    std::string bytes = RandomStream(seed);
    LocalWrite(bytes);
    Vterm vterm;
    vterm.Feed(bytes);
    std::string shown;
    for (char ch : bytes) {
      uint8_t u = static_cast<uint8_t>(ch);
      if (u == 27)
        shown += "~";
      else if (u < 32 || u > 126)
        shown += "\\x" + std::to_string(u);
      else
        shown += ch;
    }
    ASSERT_EQ(PcScreen().Difference(vterm.Screen()), "") << "seed " << seed << ": " << shown;
  }
}

// Where the local screen follows the PC console and not the terminal standard. Each case
// gives what the local screen shows (row 1, the cursor and the attribute of cell 1,1), and
// libvterm is shown to read the same bytes differently.
struct Deliberate {
  const char* name;
  std::string bytes;
  std::string row1;
  int column, row;
  uint8_t attribute;
};

class DeliberateTest : public EmulatorVtermTest,
                       public ::testing::WithParamInterface<Deliberate> {};

std::string Row1(const Snapshot& s) {
  std::string text;
  for (int i = 0; i < kColumns; ++i) text += static_cast<char>(s.cells[i].ch);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST_P(DeliberateTest, FollowsThePcConsole) {
  const Deliberate& d = GetParam();
  LocalWrite(d.bytes);
  Snapshot local = PcScreen();
  EXPECT_EQ(Row1(local), d.row1);
  EXPECT_EQ(local.column, d.column);
  EXPECT_EQ(local.row, d.row);
  EXPECT_EQ(local.cells[0].attribute, d.attribute);
  Vterm vterm;
  vterm.Feed(d.bytes);
  EXPECT_NE(local.Difference(vterm.Screen()), "") << "libvterm agrees: not a difference";
}

INSTANTIATE_TEST_SUITE_P(
    Differences, DeliberateTest,
    ::testing::Values(
        // A missing parameter counts as 1 for "m" too: bold, not a reset.
        Deliberate{"SgrWithoutParametersIsBold", kCsi + "31m" + kCsi + "mx", "x", 2, 1, 0x0C},
        Deliberate{"SgrEmptyParameterIsBold", kCsi + "0;mx", "x", 2, 1, 0x0F},
        // ANSI.SYS homes the cursor on ED 2.
        Deliberate{"EraseDisplayHomes", "abc" + kCsi + "2Jx", "x", 2, 1, 0x07},
        // A move past the edge is ignored, not stopped at the edge.
        Deliberate{"DownPastTheEdgeIgnored", "x" + kCsi + "99B", "x", 2, 1, 0x07},
        Deliberate{"RightPastTheEdgeIgnored", "x" + kCsi + "99C", "x", 2, 1, 0x07},
        Deliberate{"PlacePastTheEdgeIgnored", "x" + kCsi + "30;90H", "x", 2, 1, 0x07},
        // What is not understood shows as the text after the ESC.
        Deliberate{"TwoSemicolonsShown", kCsi + "1;;5H", "[1;;5H", 7, 1, 0x07},
        Deliberate{"SixParametersShown", kCsi + "1;2;3;4;5;6m", "[1;2;3;4;56m", 13, 1, 0x07},
        Deliberate{"UnknownFinalShown", kCsi + "6n", "[6n", 4, 1, 0x07},
        Deliberate{"EscLetterShown", kEsc + "Mx", "Mx", 3, 1, 0x07},
        // The console wraps as soon as the last column is written.
        Deliberate{"WrapAtOnce", std::string(80, 'w') + "\r\nx", std::string(80, 'w'), 2, 3, 0x07},
        // A line scrolled in by LF has a black background.
        Deliberate{"LineFeedScrollsInBlack", kCsi + "44m" + kCsi + "25;1H" + "\n" + kCsi + "1;1H",
                   "", 1, 1, 0x07},
        Deliberate{"FormFeedClears",
                   "abc\x0c"
                   "x",
                   "x", 2, 1, 0x07},
        // Underline is shown as bold, conceal as black on black.
        Deliberate{"UnderlineIsBold", kCsi + "4mx", "x", 2, 1, 0x0F},
        Deliberate{"ConcealIsBlackOnBlack", kCsi + "8mx", "x", 2, 1, 0x00},
        // Parameters outside the PC's eight colours and the few modes do nothing.
        Deliberate{"BrightColoursIgnored", kCsi + "92mx", "x", 2, 1, 0x07},
        Deliberate{"DefaultColourIgnored", kCsi + "31;39mx", "x", 2, 1, 0x04},
        // Bold and reverse together are the PC attribute byte's arithmetic.
        Deliberate{"BoldReverseIsAByte", kCsi + "1;7mx", "x", 2, 1, 0xF8},
        // Without a parameter "K" and "J" erase the whole line and the whole window.
        Deliberate{"EraseLineWithoutParameterIsWholeLine", "abc\x08\x08" + kCsi + "K", "", 2, 1,
                   0x07},
        Deliberate{"EraseDisplayWithoutParameterIsAll", "abc\x08\x08" + kCsi + "J", "", 1, 1,
                   0x07}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vaskor
