// The launcher's command line:
//
//   quendril-launch [option...] DROPFILE [-- DOOR-SWITCH...]
//
// The door switches are passed on after the launcher's own -N1 (a -N among them is refused:
// the launcher chooses the kit's node).
#pragma once

#include <getopt.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/drop_file.h"
#include "tools/drop_format.h"
#include "tools/drop_formats.h"
#include "tools/launch_connect.h"
#include "tools/launch_line.h"
#include "tools/launch_records.h"

namespace vaskor::tools {

// Turns argv into one LaunchOptions value, or throws LaunchError naming the argument that will not
// do. ParseLaunchOptions drives getopt_long over the table of long options and passes each match
// to Take, which stores it; the drop file and the door switches are then picked from what is left
// of argv. A form name or a HOST:PORT is checked while parsing, but no file, device or door is
// looked at here. Parsing goes through getopt's global state, so two parses must not run at once.
inline constexpr const char* kLaunchUsage =
    "usage: quendril-launch [option...] DROPFILE [-- DOOR-SWITCH...]\n"
    "Runs the door for the call a BBS server describes in DROPFILE (DOOR32.SYS, the 52-line\n"
    "DOOR.SYS, or DORINFO1.DEF and DORINFOn.DEF), and hands its exit code back.\n"
    "  --format=door32.sys|door.sys|dorinfo1.def  the drop file's form (default: from its\n"
    "                   name)\n"
    "  --door=PROGRAM   the door (default: quendril beside the launcher)\n"
    "  --dir=DIR        the door directory the door runs in (default: the current directory)\n"
    "  --tty=DEVICE     the serial device of a call on a serial line\n"
    "  --connect=HOST:PORT  connect there and give the door that connection as the caller's\n"
    "                   line (for a server that offers the caller on a local port)\n"
    "  --line-option=OPTION  added to the line's options (VASKOR_COM1=<line>,OPTION); again\n"
    "                   for more\n"
    "  --alias          the caller's alias is the name the door knows him by\n"
    "  --board=NAME     the board's name (default: DOOR32.SYS's BBSID, else \"BBS\")\n"
    "  --sysop=NAME     the sysop's name (default: DOOR.SYS's, else \"Sysop\")\n"
    "  --bbs-dir=DIR    where the board's own CONFER.CFG and BBS.DAT are, if it has them\n"
    "  --work-dir=DIR   where the call's own directory is made (default: $TMPDIR, else /tmp)\n"
    "  --check          say what a call with DROPFILE would use and what is wrong, starting no\n"
    "                   call (exit code 0: it would run as the drop file says, 1: it would not)\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "See quendril-launch(1).\n";

// An empty string means the option was not given, and the default is chosen where the value is
// used: DoorProgram, DoorDirectory and WorkDirectory each take "" that way.
struct LaunchOptions {
  std::string dropFile;
  const DropFormat* format = nullptr;  // nullptr: the one its name says
  std::string door;
  std::string doorDir;
  // Parsing fills only ttyPath, options and connect; stdinTerminal and connected keep their
  // defaults and must be set before the line is wired.
  LineChoices line;
  RecordChoices records;
  std::string bbsDir;
  std::string workDir;
  std::vector<std::string> doorSwitches;
  bool help = false;
  bool version = false;
  bool check = false;
};

namespace launch_options_detail {

// Numbering from 256 keeps these clear of every character code, so none can be mistaken for the
// '?' getopt_long returns on an error.
enum Option : int {
  kFormat = 256,
  kDoor,
  kDir,
  kTty,
  kConnect,
  kLineOption,
  kAlias,
  kBoard,
  kSysop,
  kBbsDir,
  kWorkDir,
  kCheck,
  kHelp,
  kVersion
};

// The null flag pointer in each row makes getopt_long return the row's last value; the all-zero
// row ends the table and must stay last.
inline const option kLongOptions[] = {
    {"format", required_argument, nullptr, kFormat},
    {"door", required_argument, nullptr, kDoor},
    {"dir", required_argument, nullptr, kDir},
    {"tty", required_argument, nullptr, kTty},
    {"connect", required_argument, nullptr, kConnect},
    {"line-option", required_argument, nullptr, kLineOption},
    {"alias", no_argument, nullptr, kAlias},
    {"board", required_argument, nullptr, kBoard},
    {"sysop", required_argument, nullptr, kSysop},
    {"bbs-dir", required_argument, nullptr, kBbsDir},
    {"work-dir", required_argument, nullptr, kWorkDir},
    {"check", no_argument, nullptr, kCheck},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// A repeated option overwrites its earlier value, except --line-option, which adds to a list.
inline void Take(LaunchOptions& options, int option, const std::string& value) {
  switch (option) {
    case kFormat:
      options.format = FormatNamed(value);
      if (options.format == nullptr)
        throw LaunchError{"--format: \"" + value + "\" is not " +
                          EachFormat([](const DropFormat& f) { return f.options[0]; })};
      break;
    case kDoor:
      options.door = value;
      break;
    case kDir:
      options.doorDir = value;
      break;
    case kTty:
      options.line.ttyPath = value;
      break;
    case kConnect:
      // Called only for its refusal, so that "localhost:70000" fails at once; the text itself is
      // kept, and ConnectTo parses it again.
      ParseHostPort(value);
      options.line.connect = value;
      break;
    case kLineOption:
      // Order matters: WithOptions appends these to the line in the order given.
      options.line.options.push_back(value);
      break;
    case kAlias:
      options.records.aliasAsName = true;
      break;
    case kBoard:
      options.records.boardName = value;
      break;
    case kSysop:
      options.records.sysopName = value;
      break;
    case kBbsDir:
      options.bbsDir = value;
      break;
    case kWorkDir:
      options.workDir = value;
      break;
    case kCheck:
      options.check = true;
      break;
    case kHelp:
      options.help = true;
      break;
    case kVersion:
      options.version = true;
      break;
    default:
      throw LaunchError{"unknown option (see --help)"};
  }
}

// The door switches: every one a switch, and none choosing the node.
inline void CheckDoorSwitches(const std::vector<std::string>& switches) {
  // Only the first two characters decide, so "-N2", "/n2" and a bare "-N" are all refused.
  for (const std::string& s : switches)
    if (s.size() >= 2 && (s[0] == '-' || s[0] == '/') && (s[1] == 'N' || s[1] == 'n'))
      throw LaunchError{"door switch " + s + ": the launcher runs the door as node 1 itself"};
}

}  // namespace launch_options_detail

inline LaunchOptions ParseLaunchOptions(int argc, char** argv) {
  namespace detail = launch_options_detail;
  LaunchOptions options;
  ::opterr = 0;
  ::optind = 1;
  for (;;) {
    // The leading "+" stops the scan at the first argument that is no option; without it glibc
    // would also take options written after the drop file.
    const int option = ::getopt_long(argc, argv, "+", detail::kLongOptions, nullptr);
    if (option == -1) break;
    if (option == '?')
      throw LaunchError{std::string(argv[::optind - 1]) + ": unknown option or missing value"};
    // optarg is null for an option without a value, and a std::string must not be built from null.
    detail::Take(options, option, ::optarg != nullptr ? ::optarg : "");
  }
  // Help and version need no drop file, so dropFile may be empty in this result.
  if (options.help || options.version) return options;
  if (::optind >= argc) throw LaunchError{"no drop file named"};
  options.dropFile = argv[::optind++];
  if (::optind < argc && std::string(argv[::optind]) == "--")
    ++::optind;
  else if (::optind < argc)
    throw LaunchError{std::string(argv[::optind]) +
                      ": only door switches, after --, may follow "
                      "the drop file"};
  // For "--check DOOR.SYS -- -L" the scan stops at index 2, the drop file; "--" is index 3, and
  // the switches are {"-L"} from index 4. With nothing after the drop file the range is empty.
  options.doorSwitches.assign(argv + ::optind, argv + argc);
  detail::CheckDoorSwitches(options.doorSwitches);
  return options;
}

}  // namespace vaskor::tools
