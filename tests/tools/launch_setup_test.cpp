// What the launcher sets up for a call before it runs the door: the records made from the
// drop file, COM1's wiring from its comm type and handle, the DOS name of its directory
// (with a drive of its own when the path is long), the door's environment and its command
// line.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/write_file.h"
#include "tools/door_environment.h"
#include "tools/launch_connect.h"
#include "tools/launch_line.h"
#include "tools/launch_options.h"
#include "tools/launch_records.h"
#include "tools/private_board.h"
#include "tools/work_directory.h"

namespace vaskor::tools {
namespace {

// A serial call whose fields hold values that are easy to tell apart, so a record field filled
// from the wrong one shows. Each test gets its own copy and changes only what it is about.
DropFile DoorSysCall() {
  DropFile call;
  call.line = CallLine::Serial;
  call.comPort = 2;
  call.node = 14;
  call.baudRate = 19200;
  call.lockedRate = 57600;
  call.realName = "Ada Rowe";
  call.alias = "Stud";
  call.location = "Harrow Bay";
  call.securityLevel = 110;
  call.minutesLeft = 126;
  call.ansi = true;
  call.pageLength = 23;
  call.conference = 3;
  call.uploadBytes = 2048;
  call.sysopName = "Alma Brandt";
  return call;
}

TEST(LaunchRecords, DoorInfoFromTheCall) {
  const DoorInfoRecord r = MakeDoorInfo(DoorSysCall(), {});
  EXPECT_EQ(r.UserName(), "Ada Rowe");
  EXPECT_EQ(r.UserLocation(), "Harrow Bay");
  EXPECT_EQ(r.SecurityLevel(), 110);
  EXPECT_EQ(r.TimeLeft(), 126);
  // This call gives no daily limit, so the 126 minutes left are expected in both fields.
  EXPECT_EQ(r.DailyTimeLimit(), 126);
  EXPECT_EQ(r.AnsiGraphics(), 1);
  EXPECT_EQ(r.PageLength(), 23);
  // The one conference number goes into the current and the last conference alike.
  EXPECT_EQ(r.CurrentConference(), 3);
  EXPECT_EQ(r.LastConference(), 3);
  EXPECT_EQ(r.UploadBytes(), 2048);
  EXPECT_EQ(r.NodeNumber(), 14);  // the server's node, shown to the caller
  EXPECT_EQ(r.BaudRate(), 19200);
  EXPECT_EQ(r.LockedRate(), 57600);
  EXPECT_EQ(r.ComPort(), 1);  // the line the launcher wires, not the server's COM2
  EXPECT_EQ(r.LocalLogin(), 0);
  EXPECT_EQ(r.CommDriver(), 0);
  EXPECT_EQ(r.RatioType(), kRatioDisabled);

  DropFile local = DoorSysCall();
  local.line = CallLine::Local;
  local.ansi = false;
  // Only the line and the graphics differ from the call above, so these two flags follow the call
  // and are not constants.
  const DoorInfoRecord l = MakeDoorInfo(local, {});
  EXPECT_EQ(l.LocalLogin(), 1);
  EXPECT_EQ(l.AnsiGraphics(), 0);
}

// The name falls back both ways: an empty alias gives the real name even when the alias was asked
// for, and an empty real name gives the alias even when it was not.
TEST(LaunchRecords, TheNameTheDoorKnowsTheCallerBy) {
  DropFile call = DoorSysCall();
  RecordChoices byAlias;
  byAlias.aliasAsName = true;
  EXPECT_EQ(MakeDoorInfo(call, byAlias).UserName(), "Stud");
  call.alias = "";
  EXPECT_EQ(MakeDoorInfo(call, byAlias).UserName(), "Ada Rowe");
  call.realName = "";
  call.alias = "Stud";
  EXPECT_EQ(MakeDoorInfo(call, {}).UserName(), "Stud");
  // Cut to the record's 30 characters, as the kit's own setters cut.
  call.realName = std::string(40, 'x');
  EXPECT_EQ(MakeDoorInfo(call, {}).UserName(), std::string(30, 'x'));
}

// For each name the launcher's own option goes first, then the drop file's value, then a default:
// "BBS" for the board and "Sysop" for the sysop. The three rounds below take these in turn.
TEST(LaunchRecords, BoardNamesAndColours) {
  DropFile call = DoorSysCall();
  BbsConfigRecord r = MakeBbsConfig(call, {});
  EXPECT_EQ(r.BoardName(), "BBS");
  EXPECT_EQ(r.SysopName(), "Alma Brandt");
  EXPECT_EQ(r.ColourSequence1(), "\x1b[0;37m");
  EXPECT_EQ(r.ColourSequence2(), "\x1b[0;1;34m");
  EXPECT_EQ(r.UserChatColour(), "\x1b[0;1;36m");
  call.boardName = "Mystic 1.12";
  call.sysopName = "";
  r = MakeBbsConfig(call, {});
  EXPECT_EQ(r.BoardName(), "Mystic 1.12");
  EXPECT_EQ(r.SysopName(), "Sysop");
  r = MakeBbsConfig(call, {.boardName = "Harrow Bay BBS", .sysopName = "Alma"});
  EXPECT_EQ(r.BoardName(), "Harrow Bay BBS");
  EXPECT_EQ(r.SysopName(), "Alma");
  const RecordFile conferences = DefaultConferences();
  ASSERT_EQ(conferences.Count(), 1u);
  // One record and nothing else: the file is exactly as long as the layout of a single conference.
  EXPECT_EQ(conferences.Bytes().size(), kConferenceLayout.size);
}

// The line choices a command line would give, with no terminal on standard input and no connection
// unless a test adds them.
LineChoices Line(std::string ttyPath, std::vector<std::string> options = {}) {
  LineChoices choices;
  choices.ttyPath = std::move(ttyPath);
  choices.options = std::move(options);
  return choices;
}

// The error ComWiringFor gives, or its value ("-" for none).
std::string Wiring(const DropFile& call, const LineChoices& choices = {},
                   LineSource source = LineSource::ComPort) {
  try {
    // A call that needs no wiring gives an empty optional; "-" keeps that apart from a wiring text
    // and from an error.
    return ComWiringFor(call, source, choices).value_or("-");
  } catch (const LaunchError& error) {
    return "error: " + error.message;
  }
}

// Holds the descriptors a test opens. TearDown runs even when an ASSERT leaves the test early, so
// they are closed then too and do not pile up in a process that runs many tests.
class LineWiring : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int fd : open_) ::close(fd);
  }
  // Hands the descriptor back, so the call that opens it can be wrapped. A descriptor kept here
  // must not be closed by the test as well: its number could by then belong to something else.
  int Keep(int fd) {
    open_.push_back(fd);
    return fd;
  }
  // The handle is a descriptor number of this very process, as a door server's is for the launcher
  // that inherits it.
  DropFile Telnet(int fd) {
    DropFile call;
    call.line = CallLine::Telnet;
    call.handle = fd;
    return call;
  }
  std::vector<int> open_;
};

TEST_F(LineWiring, TheServersTelnetHandle) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Keep(pair[0]);
  Keep(pair[1]);
  EXPECT_EQ(Wiring(Telnet(pair[0])), "socket:" + std::to_string(pair[0]));
  // Options follow the descriptor in the order given, each after a comma. Naming the source as a
  // handle changes nothing for a telnet call.
  EXPECT_EQ(Wiring(Telnet(pair[0]), Line("", {"profile=vt", "raw"}), LineSource::Handle),
            "socket:" + std::to_string(pair[0]) + ",profile=vt,raw");

  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  Keep(pipeEnds[0]);
  Keep(pipeEnds[1]);
  const int datagram = Keep(::socket(AF_UNIX, SOCK_DGRAM, 0));
  const int listening = Keep(::socket(AF_INET, SOCK_STREAM, 0));
  // All zero but the family: any local address, and port 0, for which the kernel picks a free
  // port.
  sockaddr_in any{};
  any.sin_family = AF_INET;
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(::listen(listening, 1), 0);
  // A number that was valid a moment ago and is now free. It is made last because the next
  // descriptor opened could take the same number, and the handle would then be open again.
  const int closed = ::dup(pipeEnds[0]);
  ::close(closed);
  const struct {
    int fd;
    std::string message;
  } faults[] = {
      {closed, "the telnet handle " + std::to_string(closed) + " is not open"},
      {pipeEnds[0], "is not a socket"},
      {datagram, "is not a stream socket"},
      {listening, "is a listening socket"},
  };
  for (const auto& f : faults)
    EXPECT_NE(Wiring(Telnet(f.fd)).find(f.message), std::string::npos) << Wiring(Telnet(f.fd));
}

// A TCP connection to a listener of the test's own: the launcher's end, and the accepted one.
struct TcpPair {
  // -1 until opened. The far end stays -1 when the connection fails, which a test can check before
  // using it.
  int near = -1;
  int far = -1;
};

// Asks the listener for its address first, since the kernel chose the port.
TcpPair ConnectedTcp(int listening) {
  sockaddr_in at{};
  socklen_t size = sizeof at;
  ::getsockname(listening, reinterpret_cast<sockaddr*>(&at), &size);
  TcpPair pair;
  pair.near = ::socket(AF_INET, SOCK_STREAM, 0);
  // One thread can play both ends: connect returns once the kernel has queued the connection in
  // the listener's backlog, and accept then takes it from there.
  if (::connect(pair.near, reinterpret_cast<sockaddr*>(&at), size) == 0)
    pair.far = ::accept(listening, nullptr, nullptr);
  return pair;
}

// Bound to loopback with port 0, so tests running at the same time do not fight over a fixed port.
// The caller owns the descriptor.
int ListeningTcp() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback);
  ::listen(fd, 4);
  return fd;
}

// A socket that never had a peer is the server's mistake; one whose caller has gone already
// (closed or reset) is a call whose carrier the door finds lost, and is the door's to end.
// Telling them apart takes nothing from the socket: the bytes and the reset are still there.
TEST_F(LineWiring, ASocketThatNeverHadACallerIsNotOneThatLostIt) {
  const int listening = Keep(ListeningTcp());
  const TcpPair reset = ConnectedTcp(listening);
  Keep(reset.near);
  ASSERT_GE(reset.far, 0);
  // This byte must go out before the reset; the end of the test reads it back to show that the
  // check left it in place.
  ASSERT_EQ(::send(reset.far, "x", 1, 0), 1);
  // Lingering on with a time of zero makes close drop the connection with a reset instead of the
  // usual orderly end.
  const linger abort{1, 0};
  ::setsockopt(reset.far, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(reset.far);  // RST
  const TcpPair closed = ConnectedTcp(listening);
  Keep(closed.near);
  ::close(closed.far);  // FIN
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Keep(pair[0]);
  ::close(pair[1]);
  const int neverTcp = Keep(::socket(AF_INET, SOCK_STREAM, 0));
  const int neverUnix = Keep(::socket(AF_UNIX, SOCK_STREAM, 0));
  const struct {
    int fd;
    const char* what;
    bool refused;
  } cases[] = {
      {reset.near, "reset by the caller", false},
      {closed.near, "closed by the caller", false},
      {pair[0], "a socket pair whose other end is closed", false},
      {neverTcp, "a TCP socket never connected", true},
      {neverUnix, "a Unix socket never connected", true},
  };
  for (const auto& c : cases) {
    const std::string wiring = Wiring(Telnet(c.fd));
    // Checked in both directions: the message must be there for the sockets never connected and
    // must be missing for those whose caller left.
    EXPECT_EQ(wiring.find("has never been connected to a caller") != std::string::npos, c.refused)
        << c.what << ": " << wiring;
  }
  // The reset is still the door's to see, after the byte sent before it.
  char byte = 0;
  EXPECT_EQ(::recv(reset.near, &byte, 1, 0), 1);
  // The pending error is reported once. Had the wiring check fetched it, with SO_ERROR for
  // example, this call would see a plain end of file and the door could not tell a reset from a
  // close.
  EXPECT_EQ(::recv(reset.near, &byte, 1, 0), -1);
  EXPECT_EQ(errno, ECONNRESET);
}

// A server that cannot share its socket writes -1; the launcher's own connection stands in.
TEST_F(LineWiring, NoHandleAndTheConnectionMadeForIt) {
  DropFile call = Telnet(static_cast<int>(kNoHandle));
  EXPECT_NE(Wiring(call).find("comm handle -1: the server shares no socket; for a server that "
                              "offers the caller on a local port, give that port with --connect "
                              "HOST:PORT"),
            std::string::npos)
      << Wiring(call);
  LineChoices connected = Line("", {"raw"});
  // The descriptor number of the launcher's own connection, which takes the place of the missing
  // handle in the wiring text.
  connected.connected = 7;
  EXPECT_EQ(Wiring(call, connected), "socket:7,raw");
  call.line = CallLine::Serial;  // whatever the drop file calls it, the connection is the line
  EXPECT_EQ(Wiring(call, connected), "socket:7,raw");
  // A local call has no caller on a line, so even a connection already made is left unused.
  call.line = CallLine::Local;
  EXPECT_EQ(Wiring(call, connected), "-");
}

TEST(ConnectAddress, HostAndPort) {
  const struct {
    const char* text;
    // An empty host marks a refused row. Its port is empty too, so ":2323" fails the test if it is
    // ever parsed as an empty host with a good port.
    const char* host;  // "": refused
    const char* port;
  } cases[] = {
      {"127.0.0.1:2323", "127.0.0.1", "2323"},
      {"localhost:1", "localhost", "1"},
      {"[::1]:65535", "::1", "65535"},
      {"127.0.0.1:0", "", ""},
      {"127.0.0.1:65536", "", ""},
      {"127.0.0.1:", "", ""},
      {":2323", "", ""},
      {"2323", "", ""},
      {"127.0.0.1:23x", "", ""},
      {"127.0.0.1:-1", "", ""},
  };
  for (const auto& c : cases) {
    try {
      // The brackets around an IPv6 address only part its colons from the port's; they are not in
      // the host that comes back.
      const HostPort address = ParseHostPort(c.text);
      EXPECT_EQ(address.host, c.host) << c.text;
      EXPECT_EQ(address.port, c.port) << c.text;
    } catch (const LaunchError& error) {
      // Reached by a good address only when it is wrongly refused, and then the expected host is
      // not empty and the check fails.
      EXPECT_STREQ(c.host, "") << c.text;
      EXPECT_NE(error.message.find("is not HOST:PORT"), std::string::npos) << error.message;
    }
  }
}

TEST_F(LineWiring, SerialAndLocalCalls) {
  DropFile serial = DoorSysCall();
  EXPECT_EQ(Wiring(serial),
            "error: the caller is on COM2 and standard input is not a terminal; name the line's "
            "device with --tty, or start the launcher on the caller's terminal");
  // Started on a terminal, the caller is there; a device named goes first.
  LineChoices onTerminal = Line("", {"profile=vt"});
  onTerminal.stdinTerminal = "/dev/pts/13";
  EXPECT_EQ(Wiring(serial, onTerminal), "tty:/dev/pts/13,profile=vt");
  onTerminal.ttyPath = "/dev/null";
  EXPECT_EQ(Wiring(serial, onTerminal), "tty:/dev/null,profile=vt");
  // /dev/null is a character device but no terminal, and it is accepted, while the plain file
  // below is refused. A check with isatty would turn both away.
  EXPECT_EQ(Wiring(serial, Line("/dev/null", {"profile=vt"})), "tty:/dev/null,profile=vt");
  testing::ScratchDir dir;
  testing::WriteFile(dir.Host("plain"), "");
  EXPECT_NE(Wiring(serial, Line(dir.Host("plain"))).find("is not a terminal device"),
            std::string::npos);
  // A comm handle names no port, so the terminal on standard input is not taken for it.
  serial.handle = 4;
  onTerminal.ttyPath = "";
  EXPECT_EQ(Wiring(serial, onTerminal, LineSource::Handle),
            "error: the caller is on the serial line of comm handle 4; name its device with --tty "
            "(a drop file gives no device)");
  DropFile local = DoorSysCall();
  local.line = CallLine::Local;
  // Line options alone do not give a local call a wiring.
  EXPECT_EQ(Wiring(local, Line("", {"raw"})), "-");
}

TEST(DosHome, ShortPathsDirectLongOnesOnADriveOfTheirOwn) {
  // "C:" + the path + "\" + "PCEDOOR.DA1" may have 79 characters.
  const std::string fits = "/" + std::string(64, 'a');
  // The path above is 65 characters with its slash, so 2 + 65 + 1 + 11 = 79 just fits; one more
  // letter makes 80.
  const std::string tooLong = fits + "b";
  EXPECT_EQ(DosHomeFor("/tmp/quendril-node12-x", "").pcexpress, "C:\\tmp\\quendril-node12-x\\");
  EXPECT_EQ(DosHomeFor(fits, "").driveVariable, "");
  const DosHome mapped = DosHomeFor(tooLong, "");
  // The new drive's root is the call directory itself, so the DOS name is as short as it can be
  // however long the host path is.
  EXPECT_EQ(mapped.pcexpress, "D:\\");
  EXPECT_EQ(mapped.driveVariable, "VASKOR_DRIVE_D");
  EXPECT_EQ(mapped.driveRoot, tooLong);
  // The second argument lists the letters already mapped: with D and E taken, F is the next one
  // free.
  EXPECT_EQ(DosHomeFor(tooLong, "DE").driveVariable, "VASKOR_DRIVE_F");
  // C: mapped elsewhere does not reach the directory.
  EXPECT_EQ(DosHomeFor("/tmp/x", "C").pcexpress, "D:\\");
  // A short path, but a backslash in a host name would read as a separator in DOS, so it needs a
  // drive too.
  EXPECT_EQ(DosHomeFor("/tmp/a\\b", "").pcexpress, "D:\\");
  // D to Y are all taken. Z is still free but is not given out, so the call is refused.
  EXPECT_THROW(DosHomeFor(tooLong, "DEFGHIJKLMNOPQRSTUVWXY"), LaunchError);
}

// Only a name the launcher gives its call directories names a launcher whose leftovers the
// next start may remove.
TEST(CallDirectory, TheLauncherInItsName) {
  // The node, the launcher's pid, then six X's in the form mkdtemp fills in. The names below are
  // held against this shape, so a random part of five or seven characters does not match.
  char made[] = "quendril-node12-4321-XXXXXX";
  ASSERT_EQ(CallDirectoryPattern(12, 4321), made);
  const struct {
    const char* name;
    // 0 when the name gives no launcher. No launcher has pid 0, so a name with 0 in that place
    // gives the same answer.
    pid_t launcher;
  } names[] = {
      {"quendril-node12-4321-Uv1VcB", 4321}, {"quendril-node0-1-abcdef", 1},
      {"quendril-node12-Uv1VcB", 0},  // an older launcher's: no pid in it
      {"quendril-node12-4321-Uv1VcBx", 0},   {"quendril-node12-4321-Uv1Vc", 0},
      {"quendril-node-4321-Uv1VcB", 0},      {"quendril-node12-0-Uv1VcB", 0},
      {"quendril-node12--4321-Uv1VcB", 0},   {"quendril-node12-4321", 0},
      {"quendril-e2e-4321-Uv1VcB", 0},
  };
  for (const auto& n : names) EXPECT_EQ(LauncherOfName(n.name), n.launcher) << n.name;
}

TEST(DoorEnvironment, TheCallsOwnSettingsReplaceTheLaunchers) {
  const std::vector<std::string> env = {
      "PATH=/bin",           "PCEXPRESS=C:\\old\\", "VASKOR_COM1=stdio",
      "VASKOR_COM3=pty",     "VASKOR_COMX=1",       "VASKOR_CONSOLE=none",
      "VASKOR_DRIVE_D=/srv", "VASKOR_DRIVE_E=",     "VASKOR_DRIVE_e=/x"};
  // Only D counts: an empty value maps nothing, and a lower-case letter is not a drive's name.
  EXPECT_EQ(MappedDrives(env), "D");
  const DosHome home{"E:\\", "VASKOR_DRIVE_E", "/tmp/long"};
  // Settings that are kept stay in their old order and the call's own follow. All numbered COM
  // ports go, COM3 as well as COM1, so the door cannot open a line meant for the launcher;
  // VASKOR_COMX names no port and stays.
  EXPECT_EQ(DoorEnvironment(env, "socket:5", home),
            (std::vector<std::string>{"PATH=/bin", "VASKOR_COMX=1", "VASKOR_CONSOLE=none",
                                      "VASKOR_DRIVE_D=/srv", "VASKOR_DRIVE_e=/x", "PCEXPRESS=E:\\",
                                      "VASKOR_DRIVE_E=/tmp/long", "VASKOR_COM1=socket:5"}));
  // With no wiring the inherited VASKOR_COM1 still goes, or a local call would run on the
  // launcher's line. An empty drive variable adds no entry.
  EXPECT_EQ(DoorEnvironment({"PATH=/bin", "VASKOR_COM1=stdio"}, std::nullopt, {"C:\\t\\", "", ""}),
            (std::vector<std::string>{"PATH=/bin", "PCEXPRESS=C:\\t\\"}));
}

// The options of a command line, or the error they give.
std::string Options(std::vector<std::string> args, LaunchOptions* out = nullptr) {
  args.insert(args.begin(), "quendril-launch");
  std::vector<char*> argv;
  // These pointers reach into the strings of args, which must not grow or change from here on. The
  // null added after them ends the list as main's argv ends, and is not counted.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  try {
    const LaunchOptions options = ParseLaunchOptions(static_cast<int>(args.size()), argv.data());
    // Filled only when the parse succeeds; after an error the caller's options are as they were.
    if (out != nullptr) *out = options;
    return "";
  } catch (const LaunchError& error) {
    return error.message;
  }
}

TEST(LaunchCommandLine, OptionsDropFileAndDoorSwitches) {
  LaunchOptions options;
  // A value may follow its option after "=" or as the next argument, and each --line-option adds
  // to the list instead of replacing the one before.
  EXPECT_EQ(Options({"--tty=/dev/ttyS1", "--line-option", "raw", "--line-option=profile=vt",
                     "--alias", "--format=door.sys", "drop", "--", "-Q", "/T"},
                    &options),
            "");
  EXPECT_EQ(options.dropFile, "drop");
  EXPECT_EQ(options.format, FormatNamed("door.sys"));
  EXPECT_EQ(options.line.ttyPath, "/dev/ttyS1");
  EXPECT_EQ(options.line.options, (std::vector<std::string>{"raw", "profile=vt"}));
  EXPECT_TRUE(options.records.aliasAsName);
  EXPECT_EQ(options.doorSwitches, (std::vector<std::string>{"-Q", "/T"}));

  const struct {
    std::vector<std::string> args;
    const char* message;
  } bad[] = {
      {{}, "no drop file named"},
      {{"--format=door", "drop"}, "--format: \"door\" is not door32.sys, door.sys or dorinfo1.def"},
      {{"--colour", "drop"}, "--colour: unknown option or missing value"},
      {{"drop", "-Q"}, "-Q: only door switches, after --, may follow the drop file"},
      {{"drop", "--", "-N5"}, "door switch -N5: the launcher runs the door as node 1 itself"},
      {{"drop", "--", "/n2"}, "door switch /n2"},
      {{"--connect=2323", "drop"}, "--connect: \"2323\" is not HOST:PORT"},
  };
  // The message must stand at the very start of the error, hence position 0; an empty error, from
  // a line wrongly accepted, does not match.
  for (const auto& c : bad) EXPECT_EQ(Options(c.args).find(c.message), 0u) << Options(c.args);
}

}  // namespace
}  // namespace vaskor::tools
