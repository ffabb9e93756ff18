// The VT profile against an independent VT terminal: what the kit sends, shown by the kit's
// own ANSI-BBS screen (the local emulator, an 80-column PC screen in code page 437), and the
// same bytes adapted for a VT terminal with UTF-8, shown by libvterm on a wider screen that
// draws bold as a heavier font only. Glyphs, colours and the cursor agree cell for cell, and
// the VT screen has nothing past column 80. The demo board's screens, the kit's colour codes,
// its "More" prompt and warnings, and random streams of the kit's kinds of sequence.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kit/console/emulator.h"
#include "kit/core/settings.h"
#include "kit/output/colour_codes.h"
#include "platform/linux/lines/vt_output.h"
#include "platform/linux/terminal/cp437.h"
#include "platform/video.h"
#include "tests/support/vterm_snapshot.h"

namespace platform::host {
namespace {

using vaskor::testing::PcScreen;
using vaskor::testing::Snapshot;
constexpr int kColumns = vaskor::testing::kScreenColumns, kRows = vaskor::testing::kScreenRows;
constexpr int kVtColumns = 100;  // wider than the PC's screen, as a terminal window often is

const std::string CSI = "\x1b[";

class VtTerminal {
 public:
  VtTerminal() : vt_(vterm_new(kRows, kVtColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~VtTerminal() { vterm_free(vt_); }
  VtTerminal(const VtTerminal&) = delete;
  VtTerminal& operator=(const VtTerminal&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  Snapshot Screen() const {
    Snapshot s;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kVtColumns; ++column) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        const char32_t u = cell.chars[0];
        const int ch = u == 0 ? ' ' : Cp437FromUnicode(u);
        if (column >= kColumns) {
          if (u != 0 && u != ' ') s.fault = "a glyph past column 80 on row " + std::to_string(row);
          continue;
        }
        if (ch < 0) s.fault = "U+" + std::to_string(u) + " is no CP437 glyph";
        if (cell.attrs.bold) s.fault = "bold reached the VT terminal";
        s.cells.push_back(
            {static_cast<uint8_t>(ch < 0 ? '?' : ch), vaskor::testing::PcAttribute(cell, false)});
      }
    }
    vaskor::testing::TakeCursor(vt_, s);
    return s;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

class VtProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWindow(1, 1, kColumns, kRows);
    vaskor::EmulatorReset();
    vaskor::LocalWrite(CSI + "0m" + CSI + "H" + CSI + "s");  // as a terminal starts
    ClearWindow();
    vt_sent_.clear();
    vt_ = VtOutput();
  }

  // The bytes as the kit writes them, in writes of the given size: the local screen takes
  // them, and the line adapts them for the VT terminal.
  void Send(const std::string& bytes, size_t write = 1) {
    for (size_t at = 0; at < bytes.size(); at += write) {
      const std::string part = bytes.substr(at, write);
      vaskor::LocalWrite(part);
      for (char byte : part) vt_.Send(static_cast<uint8_t>(byte), vt_sent_);
    }
  }

  std::string Difference() {
    VtTerminal vt;
    vt.Feed(vt_sent_);
    return PcScreen().Difference(vt.Screen());
  }

  std::string vt_sent_;
  VtOutput vt_;
};

std::string DemoFile(const std::string& name) {
  std::ifstream file(std::string(QUENDRIL_SOURCE_DIR) + "/demo/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

// A screen file as the kit shows it after a clear screen: its line ends as CR LF, nothing
// after a Ctrl-Z.
std::string Shown(const std::string& file) {
  return CSI + "2J" + file.substr(0, file.find('\x1a'));
}

TEST_F(VtProfileTest, TheDemoBoardsMenu) {
  std::string menu = Shown(DemoFile("QUENDRIL.ANS"));
  for (int k = 0; k < 10; ++k)
    menu += CSI + std::to_string(k + 9) + ";30H" + CSI + "0;1;36m[" + std::to_string(k) + "]" +
            CSI + "0;36m Bulletin";
  menu += CSI + "18;69H" + CSI + "0;35m";
  Send(menu);
  EXPECT_EQ(Difference(), "");
}

TEST_F(VtProfileTest, EveryBulletinStartsAtTheTopLeftWhereverTheMenuLeftTheCursor) {
  for (const char* name : {"DEMO.ANS", "BULLS/BULL1.ANS", "BULLS/BULL3.ANS", "BULLS/BULL10.ANS"}) {
    SetUp();
    Send(Shown(DemoFile("QUENDRIL.ANS")) + CSI + "18;69H");
    Send(Shown(DemoFile(name)) + CSI + "0;37m Press any key to resume", 7);
    EXPECT_EQ(Difference(), "") << name;
  }
}

TEST_F(VtProfileTest, TheKitsColourCodes) {
  vaskor::AnsiEnabled = true;
  std::string text;
  for (int pipe = 0; pipe <= 47; ++pipe) {
    std::string code = "|" + std::string(pipe < 10 ? "0" : "") + std::to_string(pipe) + "Ab";
    vaskor::ExpandPipeCodes(code);
    text += code;
  }
  text += "\r\n";
  for (int row = 0; row <= 0x90; ++row) {
    char code[8];
    std::snprintf(code, sizeof code, "@X%02X", row);
    std::string coded = std::string(code) + "\xdb" + "x";
    vaskor::ExpandColourCodes(coded);
    text += coded;
    if (row % 16 == 15) text += CSI + "0m\r\n";
  }
  vaskor::AnsiEnabled = false;
  Send(text);
  EXPECT_EQ(Difference(), "");
}

// The "More" prompt saves the cursor, writes, and restores it; a warning goes on the line
// above and steps back; the colour in force stays through both.
TEST_F(VtProfileTest, ThePromptsAndWarnings) {
  Send(CSI + "2J" + CSI + "0;1;33mline one\r\n" + CSI + "0;32;44m" + CSI + "s" + CSI +
       "0;1;31mMore [Y/n] >" + CSI + "u" + "over the prompt\r\n" + "\x1b[1AWarning: time" +
       "\x1b[1B\x1b[13D" + "after");
  EXPECT_EQ(Difference(), "");
}

TEST_F(VtProfileTest, GlyphsOfEveryCode) {
  std::string text = CSI + "2J";
  for (int code = 1; code < 256; ++code) {
    if (code == 7 || code == 8 || code == 9 || code == 10 || code == 12 || code == 13 || code == 27)
      continue;  // controls on both (the PC clears for FF, the VT shows its glyph)
    text += static_cast<char>(code);
  }
  Send(text);
  EXPECT_EQ(Difference(), "");
}

// Lines that reach the last column: the PC wraps at once, so full lines without their CR LF
// stack up, and one with its CR LF leaves a blank line.
TEST_F(VtProfileTest, TheEightiethColumn) {
  std::string text = CSI + "2J";
  for (int row = 0; row < 5; ++row)
    text +=
        CSI + "3" + std::to_string(row + 1) + "m" + std::string(80, static_cast<char>('a' + row));
  text += std::string(80, '\xdc') + "\r\nafter the blank line";
  text += CSI + "20;75H" + "wrapped here";
  Send(text);
  EXPECT_EQ(Difference(), "");
}

// More lines than the screen: lines scrolled in by LF are black on the PC whatever the
// background, lines scrolled in by the wrap take it.
TEST_F(VtProfileTest, ScrollingWithABackground) {
  std::string text = CSI + "2J";
  for (int line = 0; line < 40; ++line) {
    text += CSI + "0;3" + std::to_string(line % 8) + ";4" + std::to_string((line + 3) % 8) + "m";
    text += line % 5 == 0 ? std::string(80, '\xb1') : "line " + std::to_string(line) + "\r\n";
  }
  Send(text);
  EXPECT_EQ(Difference(), "");
}

// Random streams of the kit's kinds of sequence: placing inside the screen, moves that stay
// in it, colours and bold and blink (never mixed with reverse, whose PC arithmetic differs),
// clear screen, save and restore, text past the last column, CR LF, in writes of any size.
std::string RandomStream(uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % n); };
  std::string bytes = CSI + "2J";
  for (int step = 0; step < 150; ++step) {
    switch (pick(9)) {
      case 0:
        bytes += CSI + std::to_string(1 + pick(kRows)) + ";" + std::to_string(1 + pick(kColumns)) +
                 (pick(2) ? "H" : "f");
        break;
      case 1:
      case 2:
        for (int n = pick(30); n > 0; --n)
          bytes += static_cast<char>(pick(3) == 0 ? 0xB0 + pick(48) : 'A' + pick(58));
        break;
      case 3: {
        static const char* const kParameters[] = {"0",   "1", "5",     "0;1;3", "1;3",
                                                  "0;3", "4", "0;1;4", "3",     "00"};
        std::string p = kParameters[pick(10)];
        if (p.back() == '3' || p.back() == '4') p += std::to_string(pick(8));
        bytes += CSI + p + "m";
        break;
      }
      case 4:
        bytes += CSI + (pick(2) ? "s" : "u");
        break;
      case 5:
        if (pick(4) == 0) bytes += CSI + "2J";
        break;
      case 6:
        bytes += CSI + "13;40H" + CSI + std::to_string(pick(12)) + "ABCD"[pick(4)];
        break;
      case 7:
        bytes += CSI + std::to_string(pick(3)) + "K";
        break;
      case 8:
        bytes += "\r\n";
        break;
    }
  }
  return bytes;
}

TEST_F(VtProfileTest, RandomStreamsOfTheKitsSequences) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SetUp();
    const std::string bytes = RandomStream(seed);
    Send(bytes, 1 + seed % 13);
    std::string shown;
    for (unsigned char ch : bytes)
      shown += ch == 27 ? std::string("~") : ch < 32 || ch > 126 ? "." : std::string(1, ch);
    ASSERT_EQ(Difference(), "") << "seed " << seed << ": " << shown;
  }
}

}  // namespace
}  // namespace platform::host
