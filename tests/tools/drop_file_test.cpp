// The drop-file parsers: DOOR32.SYS and the 52-line DOOR.SYS read into the call the
// launcher makes records from, each bad line refused with a message naming it, and the time
// left written back into a DOOR.SYS with every other byte kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/drop_file_reader.h"

namespace vaskor::tools {
namespace {

// The line end follows the last line too, so eleven lines give eleven line ends.
std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

std::vector<std::string> Door32() {
  return {"2", "5", "38400", "Mystic 1.12", "7", "John Smith", "JS", "30", "45", "1", "12"};
}

// A 52-line DOOR.SYS: each line's number where the launcher reads nothing.
std::vector<std::string> DoorSys() {
  std::vector<std::string> lines;
  // The filler differs from line to line, so a field read from the wrong line shows a wrong value
  // instead of passing by chance.
  for (int n = 1; n <= 52; ++n) lines.push_back(std::to_string(n));
  // Takes the line number as the format counts it, from 1, and turns it into the vector's index.
  auto set = [&](int n, std::string value) { lines[n - 1] = std::move(value); };
  set(1, "COM2:");
  set(2, "19200");
  set(4, "14");
  set(5, "57600");
  set(10, "Ada Rowe");
  set(11, "Harrow Bay");
  set(12, "555-0100");
  set(15, "110");
  set(16, "321");
  set(17, "03/14/26");
  set(18, "7560");
  set(19, "126");
  set(20, "GR");
  set(21, "23");
  set(24, "3");
  set(28, "12");
  set(29, "57");
  set(31, "999");
  set(32, "07/19/71");
  set(35, "Alma Brandt");
  set(36, "Stud");
  set(45, "21:14");
  set(48, "2");
  set(49, "4");
  set(50, "Runs the door games");
  set(52, "42");
  return lines;
}

DropFile Parse(const std::string& text, DropFormat format) {
  // "DROP" stands in for the file's name, and the messages about a wrong number of lines begin
  // with it.
  return ParseDropFile(text, "DROP", format);
}

// The message of the error a parse gives, or "" when it parses.
std::string ErrorOf(const std::string& text, DropFormat format) {
  // Only a LaunchError counts as a refusal; any other exception goes through and fails the test.
  try {
    Parse(text, format);
  } catch (const LaunchError& error) {
    return error.message;
  }
  return "";
}

TEST(Door32Sys, EveryLineTheKitHasAFieldFor) {
  const DropFile call = Parse(Join(Door32()), DropFormat::Door32Sys);
  EXPECT_EQ(call.line, CallLine::Telnet);
  EXPECT_EQ(call.handle, 5);
  EXPECT_EQ(call.baudRate, 38400);
  EXPECT_EQ(call.lockedRate, 38400);
  EXPECT_EQ(call.bbsId, "Mystic 1.12");
  EXPECT_EQ(call.realName, "John Smith");
  EXPECT_EQ(call.alias, "JS");
  EXPECT_EQ(call.securityLevel, 30);
  EXPECT_EQ(call.minutesLeft, 45);
  EXPECT_TRUE(call.ansi);
  EXPECT_EQ(call.node, 12);
  EXPECT_EQ(call.pageLength, 24);  // a default: the format has no page length
}

TEST(Door32Sys, CommTypesAndEmulations) {
  const struct {
    const char* commType;
    CallLine line;
  } lines[] = {{"0", CallLine::Local}, {"1", CallLine::Serial}, {"2", CallLine::Telnet}};
  for (const auto& c : lines) {
    // Each round starts from a fresh good file, so only the line under test differs.
    std::vector<std::string> text = Door32();
    text[0] = c.commType;
    EXPECT_EQ(Parse(Join(text), DropFormat::Door32Sys).line, c.line) << c.commType;
  }
  for (const char* emulation : {"0", "1", "2", "3", "4"}) {
    std::vector<std::string> text = Door32();
    text[9] = emulation;
    // Emulation 0 alone means no ANSI; 1 to 4 all turn it on.
    EXPECT_EQ(Parse(Join(text), DropFormat::Door32Sys).ansi, emulation[0] != '0') << emulation;
  }
}

// LF alone, blanks around values, a Ctrl-Z at the end and lines past the eleventh.
TEST(Door32Sys, LineEndsBlanksAndTheEndOfFileMark) {
  std::vector<std::string> text = Door32();
  // Spaces and tabs go from both ends, while the blank inside the name stays.
  text[5] = "  John Smith \t";
  text.push_back("an extra line");
  const DropFile call = Parse(Join(text, "\n") + "\x1A" + "garbage\n", DropFormat::Door32Sys);
  EXPECT_EQ(call.realName, "John Smith");
  EXPECT_EQ(call.node, 12);
  EXPECT_NE(ErrorOf(Join(Door32()).substr(0, 30) + "\x1A" + Join(Door32()), DropFormat::Door32Sys),
            "");
}

TEST(Door32Sys, BadLinesAreNamed) {
  const struct {
    std::size_t line;  // from 1; 0: the file is cut to ten lines
    const char* value;
    const char* message;
  } cases[] = {
      {0, "", "DROP: 10 lines, but DOOR32.SYS has 11"},
      {1, "3", "line 1 (comm type): \"3\" is not a number from 0 to 2"},
      {2, "-1", "line 2 (comm handle)"},
      {2, "", "line 2 (comm handle): \"\" is not a number"},
      {3, "fast", "line 3 (baud rate)"},
      {3, "99999999999", "line 3 (baud rate)"},
      {8, "65536", "line 8 (security level): \"65536\" is not a number from 0 to 65535"},
      {9, "32768", "line 9 (minutes left)"},
      {9, "-5", "line 9 (minutes left)"},
      {9, "+5", "line 9 (minutes left)"},
      {9, "4 5", "line 9 (minutes left)"},
      {10, "5", "line 10 (emulation)"},
      {11, "256", "line 11 (node): \"256\" is not a number from 0 to 255"},
  };
  // Each case spoils one line of a good file. The message is looked for as a part of the error, so
  // a case may give just its beginning. Signs are refused even where the number would fit, as "+5"
  // shows.
  for (const auto& c : cases) {
    std::vector<std::string> text = Door32();
    if (c.line == 0)
      text.pop_back();
    else
      text[c.line - 1] = c.value;
    EXPECT_NE(ErrorOf(Join(text), DropFormat::Door32Sys).find(c.message), std::string::npos)
        << c.line << " " << c.value << ": " << ErrorOf(Join(text), DropFormat::Door32Sys);
  }
  std::vector<std::string> nameless = Door32();
  nameless[5] = nameless[6] = "";
  EXPECT_NE(ErrorOf(Join(nameless), DropFormat::Door32Sys).find("line 6 (user name)"),
            std::string::npos);
  nameless[6] = "JS";  // a handle alone will do
  EXPECT_EQ(ErrorOf(Join(nameless), DropFormat::Door32Sys), "");
}

TEST(DoorSys, EveryLineTheKitHasAFieldFor) {
  const DropFile call = Parse(Join(DoorSys()), DropFormat::DoorSys);
  EXPECT_EQ(call.line, CallLine::Serial);
  // The port number comes out of the text "COM2:", and a port above 0 makes the call a serial one.
  EXPECT_EQ(call.comPort, 2);
  EXPECT_EQ(call.baudRate, 19200);
  EXPECT_EQ(call.node, 14);
  EXPECT_EQ(call.lockedRate, 57600);
  EXPECT_EQ(call.realName, "Ada Rowe");
  EXPECT_EQ(call.location, "Harrow Bay");
  EXPECT_EQ(call.phone, "555-0100");
  EXPECT_EQ(call.securityLevel, 110);
  EXPECT_EQ(call.timesCalled, 321);
  EXPECT_EQ(call.lastCallDate, "03/14/26");
  EXPECT_EQ(call.secondsLeft, 7560);
  EXPECT_EQ(call.minutesLeft, 126);
  EXPECT_TRUE(call.ansi);
  EXPECT_EQ(call.pageLength, 23);
  EXPECT_EQ(call.conference, 3);
  EXPECT_EQ(call.uploads, 12);
  EXPECT_EQ(call.downloads, 57);
  EXPECT_EQ(call.downloadBytesPerDay, 999 * 1024);
  EXPECT_EQ(call.birthDate, "07/19/71");
  EXPECT_EQ(call.sysopName, "Alma Brandt");
  EXPECT_EQ(call.alias, "Stud");
  EXPECT_EQ(call.lastCallTime, "21:14");
  EXPECT_EQ(call.uploadBytes, 2048);
  EXPECT_EQ(call.downloadBytes, 4096);
  EXPECT_EQ(call.comment, "Runs the door games");
  EXPECT_EQ(call.messagesPosted, 42);
}

TEST(DoorSys, PortsGraphicsAndConferences) {
  const struct {
    std::size_t line;
    const char* value;
    const char* message;  // "" : parses
  } cases[] = {
      {1, "COM0:", ""},
      {1, "com3", ""},
      {1, "COM255:", ""},
      {1, "COM256:", "line 1 (COM port): \"COM256:\" is not COM0: to COM255:"},
      {1, "COM:", "line 1 (COM port)"},
      {1, "LPT1:", "line 1 (COM port)"},
      {1, "COM1:x", "line 1 (COM port)"},
      {20, "gr", ""},
      {20, "NG", ""},
      {20, "7E", ""},
      {20, "RIP", ""},
      {20, "ANSI", "line 20 (graphics mode): \"ANSI\" is not GR, NG or 7E"},
      {24, "A", ""},
      {24, "", ""},
      {24, "256", "line 24 (conference)"},
      {31, "2097151", ""},
      {31, "2097152", "line 31 (download limit a day in KB)"},
      {19, "32768", "line 19 (minutes left)"},
      {18, "x", "line 18 (seconds left)"},
      {4, "300", "line 4 (node)"},
      {15, "70000", "line 15 (security level)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> text = DoorSys();
    text[c.line - 1] = c.value;
    const std::string error = ErrorOf(Join(text), DropFormat::DoorSys);
    // An empty message means the value must parse, so the whole error is compared; otherwise a
    // part of it is enough.
    if (*c.message == '\0')
      EXPECT_EQ(error, "") << c.line << " " << c.value;
    else
      EXPECT_NE(error.find(c.message), std::string::npos)
          << c.line << " " << c.value << ": " << error;
  }
  // The table above checks only that these values are accepted; here is what they turn into. Port
  // 0 is a local call, 7E means no ANSI, and a letter for the conference gives 0.
  std::vector<std::string> text = DoorSys();
  text[0] = "COM0:";
  text[19] = "7E";
  text[23] = "A";
  const DropFile local = Parse(Join(text), DropFormat::DoorSys);
  EXPECT_EQ(local.line, CallLine::Local);
  EXPECT_FALSE(local.ansi);
  EXPECT_EQ(local.conference, 0);
}

TEST(DoorSys, TooFewLinesOrNoName) {
  std::vector<std::string> text = DoorSys();
  text.pop_back();
  EXPECT_EQ(ErrorOf(Join(text), DropFormat::DoorSys), "DROP: 51 lines, but DOOR.SYS has 52");
  // An empty file counts as 0 lines, not as one blank line.
  EXPECT_EQ(ErrorOf("", DropFormat::DoorSys), "DROP: 0 lines, but DOOR.SYS has 52");
  text = DoorSys();
  text[9] = text[35] = "";
  EXPECT_NE(ErrorOf(Join(text), DropFormat::DoorSys).find("line 10 (user name)"),
            std::string::npos);
}

TEST(DoorSys, TimeLeftWrittenBack) {
  const struct {
    int minutesAfter;
    const char* seconds;  // lines 18 and 19 after
    const char* minutes;
  } cases[] = {
      {120, "7200", "120"},  // six minutes used
      {130, "7800", "130"},  // the sysop gave four
      {0, "0", "0"},
      {-3, "0", "0"},  // minutes run past zero
  };
  std::vector<std::string> lines = DoorSys();
  lines[17] = " 7560 ";  // the blanks go with the old value
  lines.push_back("a 53rd line some servers add");
  const std::string before = Join(lines);
  // The file is parsed once and every case writes into the same original text, so no case builds
  // on the result of another.
  const DropFile call = Parse(before, DropFormat::DoorSys);
  for (const auto& c : cases) {
    std::vector<std::string> expected = lines;
    expected[17] = c.seconds;
    expected[18] = c.minutes;
    // Seconds are written as minutes times 60, so 120 gives 7200, and a negative time becomes 0 on
    // both lines. Comparing the whole text also shows that the other lines, the 53rd among them,
    // come back unchanged.
    EXPECT_EQ(DoorSysWithTimeLeft(before, call, c.minutesAfter), Join(expected)) << c.minutesAfter;
  }
  // 126 minutes is what the call came with, so nothing is rewritten: even the blanks around 7560
  // stay, which a rewrite would have dropped.
  EXPECT_EQ(DoorSysWithTimeLeft(before, call, 126), before);
  // A file with LF alone keeps its line ends.
  const std::string unix = Join(DoorSys(), "\n");
  std::vector<std::string> expected = DoorSys();
  expected[17] = "7500";
  expected[18] = "125";
  // 125 minutes are 7500 seconds. The expected text is joined with LF, so a CR added to the
  // changed lines would fail here.
  EXPECT_EQ(DoorSysWithTimeLeft(unix, Parse(unix, DropFormat::DoorSys), 125), Join(expected, "\n"));
}

TEST(DropFileForm, FromTheNameOrTheOption) {
  // Only the last part of the path decides, in capitals or small letters; a folder called
  // DOOR.SYS, as two lines below, says nothing about the file in it.
  EXPECT_EQ(FormatOfName("/srv/bbs/node12/door32.sys"), DropFormat::Door32Sys);
  EXPECT_EQ(FormatOfName("DOOR.SYS"), DropFormat::DoorSys);
  EXPECT_EQ(FormatOfName("/srv/DOOR.SYS/drop"), std::nullopt);
  EXPECT_EQ(FormatNamed("door32.sys"), DropFormat::Door32Sys);
  EXPECT_EQ(FormatNamed("DOOR.SYS"), DropFormat::DoorSys);
  // A format that is not known gives no value rather than an error, so the caller has to check for
  // it.
  EXPECT_EQ(FormatNamed("dorinfo1.def"), std::nullopt);
}

}  // namespace
}  // namespace vaskor::tools
