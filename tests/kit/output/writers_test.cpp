// The writers: the order of their steps, both sides, the fixed sequences and the discard
// operations. The caller's port is a stand-in driver put into the port layer's table, so
// each byte for the caller is seen with the local screen as it was at that moment.
#include "kit/output/writers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/port_layer.h"
#include "kit/console/emulator.h"
#include "kit/core/bbs_records.h"
#include "kit/core/settings.h"
#include "platform/cpu.h"
#include "platform/keyboard.h"
#include "platform/linux/testing/test_hooks.h"
#include "platform/video.h"
#include "tests/kit/console/screen_capture.h"

namespace vaskor {
namespace {

const std::string E = "\x1b";

// What the stand-in driver saw.
struct Driver {
  std::string sent;
  std::string screenAtFirstByte;
  int busyTurns = 0;  // TransmitReady answers false this many times first
  int waits = 0;
  bool carrier = true;
  std::vector<std::string> flushes;
} driver;

PortRecord port;

void InstallDriver() {
  PortOps.PutChar = [](PortRecord*, uint8_t ch) {
    if (driver.sent.empty()) driver.screenAtFirstByte = testing::ScreenRow(1);
    driver.sent += static_cast<char>(ch);
  };
  PortOps.TransmitReady = [](PortRecord*) {
    if (driver.busyTurns == 0) return true;
    --driver.busyTurns;
    ++driver.waits;
    return false;
  };
  PortOps.GetModemStatus = [](PortRecord*) -> uint8_t { return driver.carrier ? 0xB0 : 0x30; };
  PortOps.FlushBuffers = [](PortRecord*, bool input, bool output) {
    driver.flushes.push_back(std::string(input ? "in" : "") + (output ? "out" : ""));
  };
}

class WritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver = Driver{};
    InstallDriver();
    PortHandle = &port;
    LocalMode = false;
    CarrierCheck = true;
    AnsiEnabled = true;
    QuietMode = false;
    PipeCodesEnabled = MacrosEnabled = ColourCodesEnabled = true;
    platform::SetWindow(1, 1, 80, 25);
    LocalWrite(E + "[0m");
    platform::ClearWindow();
  }
};

TEST_F(WritersTest, LocalScreenFirstThenTheCaller) {
  WriteText("|14Hello");
  EXPECT_EQ(driver.sent, E + "[0;1;33mHello");
  EXPECT_EQ(driver.screenAtFirstByte, "Hello");  // the whole text was already shown
  EXPECT_EQ(testing::AttributeAt(1, 1), 0x0E);
}

TEST_F(WritersTest, LocalModeSendsNothingToThePort) {
  LocalMode = true;
  WriteLine("|14Hello @X1Fthere");
  WriteText("!");  // a screen file's character, written alone
  EXPECT_EQ(driver.sent, "");
  EXPECT_EQ(testing::ScreenRow(1), "Hello there");
  EXPECT_EQ(testing::ScreenRow(2), "!");
  EXPECT_EQ(testing::AttributeAt(1, 1), 0x0E);
  EXPECT_EQ(testing::AttributeAt(7, 1), 0x1F);
  EXPECT_EQ(platform::WhereY(), 2);
  EXPECT_EQ(platform::WhereX(), 2);
}

TEST_F(WritersTest, ExpansionOrderPipeMacroColour) {
  DoorInfo.SetUserName("|07@X1E");  // a value's colour code is expanded, its pipe code not
  WriteText("|12@USERNAME@");
  EXPECT_EQ(driver.sent, E + "[0;1;31m|07" + E + "[1;33;44m");
}

// A code character written on its own, or a code written one character a call as file
// display writes, stays as it is; a code character that one step brings in is still seen
// by the steps after it.
TEST_F(WritersTest, CodeCharactersAloneAndBroughtInByAStep) {
  for (const char* piece : {"|", "0", "7", "@", "X", "1", "E", "@", "|0", "@X", "@@"}) {
    WriteText(piece);
  }
  EXPECT_EQ(driver.sent, "|07@X1E@|0@X@@");
  EXPECT_EQ(testing::ScreenRow(1), "|07@X1E@|0@X@@");
  driver.sent.clear();
  BbsConfig.SetColourSequence1("@X1E");  // a BBS colour string holding a colour code
  WriteText("|51!");
  EXPECT_EQ(driver.sent, E + "[1;33;44m!");
  driver.sent.clear();
  QuietMode = true;
  DoorInfo.SetUserName("Ada\x07");  // a bell brought in by a macro's value
  WriteText("\x07");
  WriteLine("@USERNAME@");
  EXPECT_EQ(driver.sent, "Ada\r\n");
}

// The code characters are looked for several at a time: a code or a bell is found at any
// place in a text of any length.
TEST_F(WritersTest, CodesAreFoundAtEveryPlace) {
  QuietMode = true;
  const std::pair<std::string, std::string> codes[] = {
      {"|07", E + "[0;37m"}, {"@X07", E + "[0m" + E + "[0;37m"}, {"\x07", ""}};
  for (const auto& [code, replacement] : codes) {
    for (std::size_t length = code.size(); length <= 40; ++length) {
      for (std::size_t at = 0; at + code.size() <= length; ++at) {
        const std::string before(at, 'x'), after(length - at - code.size(), 'y');
        driver.sent.clear();
        WriteText(before + code + after);
        ASSERT_EQ(driver.sent, before + replacement + after) << "length " << length << " at " << at;
      }
    }
  }
}

TEST_F(WritersTest, SwitchedOffExpansionsLeaveTheirCodes) {
  PipeCodesEnabled = MacrosEnabled = ColourCodesEnabled = false;
  WriteText("|07@USERNAME@@X1F");
  EXPECT_EQ(driver.sent, "|07@USERNAME@@X1F");
}

TEST_F(WritersTest, WithoutAnsiCodesVanishAndCursorSequencesStay) {
  AnsiEnabled = false;
  WriteText("|14word");
  MoveCursor(30, 9);
  EXPECT_EQ(driver.sent, "word" + E + "[9;30H");
}

TEST_F(WritersTest, EmptyTextsAndLineEnds) {
  WriteText("");
  EXPECT_EQ(driver.sent, "");
  WriteLine("");
  EXPECT_EQ(driver.sent, "\r\n");
  NewLine();
  EXPECT_EQ(driver.sent, "\r\n\r\n");
  EXPECT_EQ(platform::WhereY(), 3);
}

TEST_F(WritersTest, WriteLineCutsItsLineEndAt255) {
  const std::pair<std::size_t, std::string> cases[] = {{253, "\r\n"}, {254, "\r"}, {255, ""}};
  for (const auto& [length, end] : cases) {
    driver.sent.clear();
    WriteLine(std::string(length, 'x'));
    EXPECT_EQ(driver.sent, std::string(length, 'x') + end) << length;
  }
  // The expansion can fill the text before the line end is added.
  driver.sent.clear();
  WriteLine(std::string(240, 'x') + "|07");
  EXPECT_EQ(driver.sent, std::string(240, 'x') + E + "[0;37m" + "\r\n");
  driver.sent.clear();
  WriteLine(std::string(250, 'x') + "|07");
  EXPECT_EQ(driver.sent, std::string(250, 'x') + E + "[0;3");
}

TEST_F(WritersTest, TextsLongerThan255AreCutBeforeExpansion) {
  WriteText(std::string(250, 'x') + "@USERNAME@");
  EXPECT_EQ(driver.sent, std::string(250, 'x') + "@USER");
}

TEST_F(WritersTest, QuietModeRemovesBellsOnBothSides) {
  QuietMode = true;
  WriteText("ring\x07\x07");
  EXPECT_EQ(driver.sent, "ring");
  QuietMode = false;
  WriteText("\x07!");
  EXPECT_EQ(driver.sent, "ring\x07!");
}

TEST_F(WritersTest, WaitsForRoomInThePort) {
  driver.busyTurns = 3;
  WriteText("ab");
  EXPECT_EQ(driver.sent, "ab");
  EXPECT_EQ(driver.waits, 3);
}

TEST_F(WritersTest, CarrierLossEndsWithTheLineAndExit99) {
  platform::host::ThrowOnHalt(true);
  const std::string before = platform::host::StandardOutputText();
  WriteText("still here");
  driver.carrier = false;
  for (const char* text : {"gone", "g", ""}) {  // one character and an empty text too
    driver.sent.clear();
    try {
      WriteText(text);
      ADD_FAILURE() << "no halt";
    } catch (const platform::host::HaltCalled& halt) {
      EXPECT_EQ(halt.code, 99);
    }
    EXPECT_EQ(driver.sent, "");  // nothing of the text on either side
    EXPECT_EQ(testing::ScreenRow(1).substr(0, 10), "still here");
  }
  EXPECT_EQ(platform::host::StandardOutputText(),
            before +
                "No carrier..., Exiting with error level 99.\r\n"
                "No carrier..., Exiting with error level 99.\r\n"
                "No carrier..., Exiting with error level 99.\r\n");
}

TEST_F(WritersTest, NoCarrierTestWhenSwitchedOff) {
  CarrierCheck = false;
  driver.carrier = false;
  WriteText("on");
  EXPECT_EQ(driver.sent, "on");
}

TEST_F(WritersTest, FixedSequences) {
  ClearScreen();
  SaveCursor();
  RestoreCursor();
  MoveCursor(30, 9);
  MoveCursor(0, 255);
  EXPECT_EQ(driver.sent, E + "[2J" + E + "[s" + E + "[u" + E + "[9;30H" + E + "[255;0H");
}

TEST_F(WritersTest, ColourPrimitives) {
  SetColour(15, 0);
  EXPECT_EQ(driver.sent, E + "[0;1;37m" + E + "[40m");
  driver.sent.clear();
  SetColour(27, 1);  // blinking white on blue
  EXPECT_EQ(driver.sent, E + "[5;37m" + E + "[44m");
  driver.sent.clear();
  PipeCodesEnabled = false;  // forced on for the write, then put back
  SetColour(7, 0);
  EXPECT_EQ(driver.sent, E + "[0;37m" + E + "[40m");
  EXPECT_FALSE(PipeCodesEnabled);
  driver.sent.clear();
  SetForeground(9);
  SetForeground(132);
  SetBackground(6);
  EXPECT_EQ(driver.sent, E + "[0;1;34m" + E + "[5;31m" + E + "[43m");
}

TEST_F(WritersTest, ColourPrimitivesWriteNothingWithoutAnsi) {
  AnsiEnabled = false;
  PipeCodesEnabled = false;
  SetColour(15, 0);
  EXPECT_FALSE(PipeCodesEnabled);
  SetForeground(15);
  SetBackground(1);
  EXPECT_EQ(driver.sent, "");
  EXPECT_EQ(testing::ScreenRow(1), "");
}

TEST_F(WritersTest, TwoDigits) {
  const std::pair<uint16_t, std::string> cases[] = {{0, "00"},       {7, "07"},    {40, "40"},
                                                    {100, "100"},    {255, "255"}, {1000, "1000"},
                                                    {65535, "65535"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(TwoDigits(n), text);
}

void TypeKeys(int count) {
  for (int i = 0; i < count; ++i) ASSERT_TRUE(platform::host::PushKey('a' + i, 0x1E + i));
  ASSERT_TRUE(platform::KeyWaiting());
}

TEST_F(WritersTest, DiscardOperations) {
  TypeKeys(3);
  DiscardBuffers();
  EXPECT_EQ(driver.flushes, (std::vector<std::string>{"out", "in"}));
  EXPECT_FALSE(platform::KeyWaiting());
  EXPECT_TRUE(platform::InterruptsEnabled());
  driver.flushes.clear();
  DiscardOutput();
  DiscardInput();
  EXPECT_EQ(driver.flushes, (std::vector<std::string>{"out", "in"}));
  // Keys typed afterwards are read as usual.
  TypeKeys(1);
  EXPECT_EQ(platform::ReadKeyWord() & 0xFF, 'a');
}

TEST_F(WritersTest, DiscardInLocalModeEmptiesOnlyTheKeyboard) {
  LocalMode = true;
  TypeKeys(2);
  DiscardBuffers();
  EXPECT_TRUE(driver.flushes.empty());
  EXPECT_FALSE(platform::KeyWaiting());
}

}  // namespace
}  // namespace vaskor
