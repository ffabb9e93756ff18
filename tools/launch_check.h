// quendril-launch --check DROPFILE: what a call with this drop file would use and what is
// wrong, one line a fact ("ok: ...") or a fault ("FAULT: ..."), starting no call. The
// launcher's own part (the drop file, the caller's line, the door, its directory, the place
// for the call's records) comes first; then the door's own check runs on the records the call
// would get, in a call directory of its own that is removed again, and says the rest (its
// configuration, screens and bulletins, the records as the door reads them, the line's
// profile, the console). No line is opened and no connection made.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/call_home.h"
#include "tools/door_environment.h"
#include "tools/door_process.h"
#include "tools/drop_file_reader.h"
#include "tools/launch_line.h"
#include "tools/launch_options.h"
#include "tools/launch_places.h"
#include "tools/private_board.h"

namespace vaskor::tools {

class CheckReport {
 public:
  void Fact(const std::string& text) { std::printf("ok: %s\n", text.c_str()); }
  void Fault(const std::string& text) {
    std::printf("FAULT: %s\n", text.c_str());
    ++faults_;
  }
  int Faults() const { return faults_; }

  // What step gives, or nothing with its refusal told as a fault.
  template <typename Step>
  auto Attempt(Step step) -> std::optional<decltype(step())> {
    try {
      return step();
    } catch (const LaunchError& error) {
      Fault(error.message);
      return std::nullopt;
    }
  }

 private:
  int faults_ = 0;
};

namespace launch_check_detail {

inline std::string CallerFact(const DropFile& call) {
  const std::string name = call.realName.empty() ? call.alias : call.realName;
  return "the caller: " + name + ", " + std::to_string(call.minutesLeft) + " minutes left, ANSI " +
         (call.ansi ? "on" : "off") + ", " +
         (call.line == CallLine::Local ? "a local call" : "a remote call");
}

// The door's COM1 wiring for its own check (nothing for a local call). A handle the server
// would pass is not open when the check is run by hand, and --connect's connection is not
// made: the door's check is given a line that names them without opening them.
inline std::optional<std::string> CheckLine(const ReadDrop& drop, const LineChoices& line,
                                            CheckReport& report) {
  const DropFile& call = drop.call;
  if (!line.connect.empty() && call.line != CallLine::Local) {
    report.Fact("the caller's line: a connection to " + line.connect +
                " (--connect), made when the call starts");
    return WithOptions("tcp:" + line.connect, line);
  }
  if (call.line == CallLine::Telnet && call.handle != kNoHandle &&
      SocketFault(call.handle) == "is not open") {
    report.Fact("the caller's line: telnet handle " + std::to_string(call.handle) +
                ", not open here (the BBS passes it)");
    return WithOptions("socket:" + std::to_string(call.handle), line);
  }
  const auto wiring = report.Attempt([&] { return ComWiringFor(call, drop.format->line, line); });
  if (!wiring) return std::nullopt;
  report.Fact(*wiring ? "the caller's line: COM1 is " + **wiring : "the caller's line: none");
  return *wiring;
}

// The door's own check on the records the call would get; false when it found faults.
inline bool DoorCheck(const LaunchOptions& options, const ReadDrop& drop,
                      const std::optional<std::string>& com1, const std::string& door,
                      const std::string& doorDir, const std::string& workDir) {
  const PrivateBoard board(workDir, drop.call.node, LockHolders::LauncherAlone);
  WriteRecords(board, drop.call, options.records, options.bbsDir);
  const std::vector<std::string> env = CurrentEnvironment();
  const DosHome home = DosHomeFor(board.Dir(), MappedDrives(env));
  std::vector<std::string> args = {door, "-N" + std::string(1, kKitNode), "--check"};
  args.insert(args.end(), options.doorSwitches.begin(), options.doorSwitches.end());
  std::fflush(stdout);
  return RunDoor(args, DoorEnvironment(env, com1, home), doorDir).exitCode == 0;
}

}  // namespace launch_check_detail

// 0 when a call would run as the drop file says (the launcher and the door's own check agree),
// 1 otherwise.
inline int CheckCall(const LaunchOptions& options) {
  namespace detail = launch_check_detail;
  CheckReport report;
  const auto drop = report.Attempt([&] { return ReadDropFile(options.dropFile, options.format); });
  if (drop) {
    report.Fact("drop file " + options.dropFile + ": " + std::string(drop->format->title) +
                ", the server's node " + std::to_string(drop->call.node));
    report.Fact(detail::CallerFact(drop->call));
  }
  LineChoices line = options.line;
  if (!line.ttyPath.empty()) line.ttyPath = Absolute(line.ttyPath);
  line.stdinTerminal = StdinTerminal();
  const auto com1 = drop ? detail::CheckLine(*drop, line, report) : std::nullopt;
  const auto door = report.Attempt([&] { return DoorProgram(options.door); });
  if (door) report.Fact("the door: " + *door);
  const auto doorDir = report.Attempt([&] { return DoorDirectory(options.doorDir); });
  if (doorDir) report.Fact("the door directory: " + *doorDir + ", with " + kDoorConfiguration);
  const auto workDir = report.Attempt([&] { return WorkDirectory(options.workDir); });
  if (workDir) report.Fact("the call's directory is made in " + *workDir);
  std::optional<bool> doorClean;  // whether the door's own check found the call would run
  if (drop && door && doorDir && workDir)
    doorClean = report.Attempt(
        [&] { return detail::DoorCheck(options, *drop, com1, *door, *doorDir, *workDir); });
  std::fflush(stdout);
  std::printf(
      "quendril-launch: %d %s in the drop file and the launcher's set-up; the door's own "
      "check %s.\n",
      report.Faults(), report.Faults() == 1 ? "fault" : "faults",
      doorClean ? "is above" : "was not run");
  return report.Faults() == 0 && doorClean.value_or(false) ? 0 : 1;
}

}  // namespace vaskor::tools
