// The drop-file parsers: DOOR32.SYS, the 52-line DOOR.SYS and DORINFO1.DEF read into the call
// the launcher makes records from, each bad line refused with a message naming it, the time
// left written back into a DOOR.SYS with every other byte kept, and the forms found by name.
#include <gtest/gtest.h>

#include <span>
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

const DropFormat& kDoor32Sys = *FormatNamed("door32.sys");
const DropFormat& kDoorSys = *FormatNamed("door.sys");
const DropFormat& kDorinfo = *FormatNamed("dorinfo1.def");

DropFile Parse(const std::string& text, const DropFormat& format,
               const std::string& name = "DROP") {
  return ParseDropFile(text, name, format);
}

// The message of the error a parse gives, or "" when it parses.
std::string ErrorOf(const std::string& text, const DropFormat& format) {
  try {
    Parse(text, format);
  } catch (const LaunchError& error) {
    return error.message;
  }
  return "";
}

// A file with one line changed, and the error that gives ("" for none).
struct LineCase {
  std::size_t line;     // from 1; 0: the file's last line is cut off
  const char* value;    // the line's new text
  const char* message;  // found in the error; "": the file parses
};

void ExpectLines(const DropFormat& format, const std::vector<std::string>& file,
                 std::span<const LineCase> cases) {
  for (const LineCase& c : cases) {
    std::vector<std::string> text = file;
    if (c.line == 0)
      text.pop_back();
    else
      text[c.line - 1] = c.value;
    const std::string error = ErrorOf(Join(text), format);
    if (*c.message == '\0')
      EXPECT_EQ(error, "") << c.line << " " << c.value;
    else
      EXPECT_NE(error.find(c.message), std::string::npos)
          << c.line << " " << c.value << ": " << error;
  }
}

TEST(Door32Sys, EveryLineTheKitHasAFieldFor) {
  const DropFile call = Parse(Join(Door32()), kDoor32Sys);
  EXPECT_EQ(call.line, CallLine::Telnet);
  EXPECT_EQ(call.handle, 5);
  EXPECT_EQ(call.baudRate, 38400);
  EXPECT_EQ(call.lockedRate, 38400);
  EXPECT_EQ(call.boardName, "Mystic 1.12");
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
    std::vector<std::string> text = Door32();
    text[0] = c.commType;
    EXPECT_EQ(Parse(Join(text), kDoor32Sys).line, c.line) << c.commType;
  }
  for (const char* emulation : {"0", "1", "2", "3", "4"}) {
    std::vector<std::string> text = Door32();
    text[9] = emulation;
    EXPECT_EQ(Parse(Join(text), kDoor32Sys).ansi, emulation[0] != '0') << emulation;
  }
}

// LF alone, blanks around values, a Ctrl-Z at the end and lines past the eleventh.
TEST(Door32Sys, LineEndsBlanksAndTheEndOfFileMark) {
  std::vector<std::string> text = Door32();
  text[5] = "  John Smith \t";
  text.push_back("an extra line");
  const DropFile call = Parse(Join(text, "\n") + "\x1A" + "garbage\n", kDoor32Sys);
  EXPECT_EQ(call.realName, "John Smith");
  EXPECT_EQ(call.node, 12);
  EXPECT_NE(ErrorOf(Join(Door32()).substr(0, 30) + "\x1A" + Join(Door32()), kDoor32Sys), "");
  // The mark right after the last value, with no line end before it.
  std::vector<std::string> marked = Door32();
  marked.pop_back();
  EXPECT_EQ(Parse(Join(marked) + "12\x1A", kDoor32Sys).node, 12);
}

TEST(Door32Sys, BadLinesAreNamed) {
  const LineCase cases[] = {
      {0, "", "DROP: 10 lines, but DOOR32.SYS has 11"},
      {1, "3", "line 1 (comm type): \"3\" is not a number from 0 to 2"},
      {2, "-1", ""},  // no socket: the server offers the caller on a port (--connect)
      {2, "-2", "line 2 (comm handle): \"-2\" is not a number from -1 to 2147483647"},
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
  ExpectLines(kDoor32Sys, Door32(), cases);
  std::vector<std::string> nameless = Door32();
  nameless[5] = nameless[6] = "";
  EXPECT_NE(ErrorOf(Join(nameless), kDoor32Sys).find("line 6 (user name)"), std::string::npos);
  nameless[6] = "JS";  // a handle alone will do
  EXPECT_EQ(ErrorOf(Join(nameless), kDoor32Sys), "");
}

TEST(DoorSys, EveryLineTheKitHasAFieldFor) {
  const DropFile call = Parse(Join(DoorSys()), kDoorSys);
  EXPECT_EQ(call.line, CallLine::Serial);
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
  const LineCase cases[] = {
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
      {31, "99999999999999999999", "line 31 (download limit a day in KB)"},
      {31, "0", ""},  // a new caller: nothing yet, nothing allowed
      {48, "0", ""},
      {28, "0", ""},
      {52, "0", ""},
      {36, "", ""},  // no alias: the name will do
      {10, "", ""},  // no name: the alias will do
      {19, "32768", "line 19 (minutes left)"},
      {18, "x", "line 18 (seconds left)"},
      {4, "300", "line 4 (node)"},
      {15, "70000", "line 15 (security level)"},
  };
  ExpectLines(kDoorSys, DoorSys(), cases);
  std::vector<std::string> text = DoorSys();
  text[0] = "COM0:";
  text[19] = "7E";
  text[23] = "A";
  const DropFile local = Parse(Join(text), kDoorSys);
  EXPECT_EQ(local.line, CallLine::Local);
  EXPECT_FALSE(local.ansi);
  EXPECT_EQ(local.conference, 0);
}

TEST(DoorSys, TooFewLinesOrNoName) {
  std::vector<std::string> text = DoorSys();
  text.pop_back();
  EXPECT_EQ(ErrorOf(Join(text), kDoorSys), "DROP: 51 lines, but DOOR.SYS has 52");
  EXPECT_EQ(ErrorOf("", kDoorSys), "DROP: 0 lines, but DOOR.SYS has 52");
  text = DoorSys();
  text[9] = text[35] = "";
  EXPECT_NE(ErrorOf(Join(text), kDoorSys).find("line 10 (user name)"), std::string::npos);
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
  const DropFile call = Parse(before, kDoorSys);
  for (const auto& c : cases) {
    std::vector<std::string> expected = lines;
    expected[17] = c.seconds;
    expected[18] = c.minutes;
    EXPECT_EQ(DoorSysWithTimeLeft(before, call, c.minutesAfter), Join(expected)) << c.minutesAfter;
  }
  EXPECT_EQ(DoorSysWithTimeLeft(before, call, 126), before);
  // A file with LF alone keeps its line ends.
  const std::string unix = Join(DoorSys(), "\n");
  std::vector<std::string> expected = DoorSys();
  expected[17] = "7500";
  expected[18] = "125";
  EXPECT_EQ(DoorSysWithTimeLeft(unix, Parse(unix, kDoorSys), 125), Join(expected, "\n"));
}

// The twelve lines every DORINFO1.DEF has.
std::vector<std::string> Dorinfo() {
  return {"Harrow Bay BBS", "Alma", "Brandt", "COM2", "38400 BAUD,N,8,1", "0", "Ada", "Rowe",
          "Harrow Bay",     "1",    "110",    "126"};
}

TEST(Dorinfo, EveryLineTheKitHasAFieldFor) {
  std::vector<std::string> text = Dorinfo();
  text.push_back("-1");  // the optional line of a FOSSIL
  const DropFile call = Parse(Join(text), kDorinfo, "/srv/bbs/DORINFO1.DEF");
  EXPECT_EQ(call.boardName, "Harrow Bay BBS");
  EXPECT_EQ(call.sysopName, "Alma Brandt");
  EXPECT_EQ(call.line, CallLine::Serial);
  EXPECT_EQ(call.comPort, 2);
  EXPECT_EQ(call.baudRate, 38400);
  EXPECT_EQ(call.lockedRate, 38400);
  EXPECT_EQ(call.realName, "Ada Rowe");
  EXPECT_EQ(call.alias, "");
  EXPECT_EQ(call.location, "Harrow Bay");
  EXPECT_TRUE(call.ansi);
  EXPECT_EQ(call.securityLevel, 110);
  EXPECT_EQ(call.minutesLeft, 126);
  EXPECT_EQ(call.secondsLeft, 126 * 60);
  EXPECT_EQ(call.node, 1);
  EXPECT_EQ(call.pageLength, 24);  // a default: the format has no page length
}

// Each line that a server writes in more than one way, and what the call then is.
TEST(Dorinfo, LocalAndRemoteCalls) {
  const struct {
    std::size_t line;
    const char* value;
    CallLine callLine;
    int comPort;
    int32_t speed;
  } cases[] = {
      {4, "COM0", CallLine::Local, 0, 38400},
      {4, "com8", CallLine::Serial, 8, 38400},
      {4, "COM1:", CallLine::Serial, 1, 38400},
      {5, "0 BAUD", CallLine::Local, 2, 0},
      {5, "0", CallLine::Local, 2, 0},
      {5, "2400", CallLine::Serial, 2, 2400},
      {5, "19200 baud,E,7,1", CallLine::Serial, 2, 19200},
      {5, "57600,N,8,1", CallLine::Serial, 2, 57600},
  };
  for (const auto& c : cases) {
    std::vector<std::string> text = Dorinfo();
    text[c.line - 1] = c.value;
    const DropFile call = Parse(Join(text), kDorinfo);
    EXPECT_EQ(call.line, c.callLine) << c.value;
    EXPECT_EQ(call.comPort, c.comPort) << c.value;
    EXPECT_EQ(call.baudRate, c.speed) << c.value;
  }
  const struct {
    const char* graphics;
    bool ansi;
  } graphics[] = {{"0", false}, {"1", true}, {"2", true}, {"3", true}};
  for (const auto& g : graphics) {
    std::vector<std::string> text = Dorinfo();
    text[9] = g.graphics;
    EXPECT_EQ(Parse(Join(text), kDorinfo).ansi, g.ansi) << g.graphics;
  }
}

// Twelve lines are enough, in LF alone or CR LF, up to a Ctrl-Z; a one-word name is a name.
TEST(Dorinfo, ShortestFileAndOneWordNames) {
  std::vector<std::string> text = Dorinfo();
  text[2] = "";
  text[7] = "";
  const DropFile call = Parse(Join(text, "\n") + "\x1A-1\n", kDorinfo);
  EXPECT_EQ(call.sysopName, "Alma");
  EXPECT_EQ(call.realName, "Ada");
  text[6] = "";
  text[7] = "Rowe";
  EXPECT_EQ(Parse(Join(text), kDorinfo).realName, "Rowe");
}

TEST(Dorinfo, BadLinesAreNamed) {
  const LineCase cases[] = {
      {0, "", "DROP: 11 lines, but DORINFO1.DEF has 12"},
      {4, "COM9", "line 4 (COM port): \"COM9\" is not COM0 to COM8"},
      {4, "LPT1", "line 4 (COM port)"},
      {4, "", "line 4 (COM port)"},
      {5, "fast", "line 5 (speed): \"fast\" is not a speed such as 38400 BAUD,N,8,1"},
      {5, "BAUD 38400", "line 5 (speed)"},
      {5, "38400 BPS", "line 5 (speed)"},
      {5, "-300", "line 5 (speed)"},
      {5, "99999999999 BAUD", "line 5 (speed)"},
      {5, "", "line 5 (speed)"},
      {10, "ANSI", "line 10 (graphics)"},
      {10, "-1", "line 10 (graphics)"},
      {11, "65536", "line 11 (security level): \"65536\" is not a number from 0 to 65535"},
      {12, "32768", "line 12 (minutes left)"},
      {12, "", "line 12 (minutes left)"},
  };
  ExpectLines(kDorinfo, Dorinfo(), cases);
  std::vector<std::string> nameless = Dorinfo();
  nameless[6] = nameless[7] = "";
  EXPECT_NE(ErrorOf(Join(nameless), kDorinfo).find("line 7 (user name)"), std::string::npos);
}

TEST(DropFileForm, FromTheNameOrTheOption) {
  const struct {
    const char* path;
    const DropFormat* format;  // nullptr: no form has that name
    int node;                  // the node a DORINFO name gives
  } names[] = {
      {"/srv/bbs/node12/door32.sys", &kDoor32Sys, 0},
      {"DOOR.SYS", &kDoorSys, 0},
      {"/srv/DOOR.SYS/drop", nullptr, 0},
      {"DORINFO1.DEF", &kDorinfo, 1},
      {"/srv/bbs/dorinfo9.def", &kDorinfo, 9},
      {"DORINFOA.DEF", &kDorinfo, 10},
      {"dorinfoz.def", &kDorinfo, 35},
      {"DORINFO0.DEF", nullptr, 0},
      {"DORINFO.DEF", nullptr, 0},
      {"DORINFO10.DEF", nullptr, 0},
      {"DORINFO1.DEF.bak", nullptr, 0},
  };
  for (const auto& n : names) {
    EXPECT_EQ(FormatOfName(n.path), n.format) << n.path;
    if (n.format == &kDorinfo) {
      EXPECT_EQ(Parse(Join(Dorinfo()), kDorinfo, n.path).node, n.node) << n.path;
    }
  }
  // Another name given with --format: node 1, as DORINFO1.DEF.
  EXPECT_EQ(Parse(Join(Dorinfo()), kDorinfo, "/srv/bbs/drop.def").node, 1);
  EXPECT_EQ(FormatNamed("DOOR32"), &kDoor32Sys);
  EXPECT_EQ(FormatNamed("DOORSYS"), &kDoorSys);
  EXPECT_EQ(FormatNamed("DORINFO"), &kDorinfo);
  EXPECT_EQ(FormatNamed("dorinfo2.def"), nullptr);
  // Only DOOR.SYS carries anything back.
  EXPECT_NE(kDoorSys.writeBack, nullptr);
  EXPECT_EQ(kDoor32Sys.writeBack, nullptr);
  EXPECT_EQ(kDorinfo.writeBack, nullptr);
}

}  // namespace
}  // namespace vaskor::tools
