// quendril-launch: runs the door for a call that a BBS server of today describes in a drop
// file (DOOR32.SYS, the 52-line DOOR.SYS, DORINFO1.DEF), as PC-Express would have run it.
//
//   quendril-launch [option...] DROPFILE [-- DOOR-SWITCH...]
//
// It makes the kit's records for the call in a directory of its own (the door's node 1 there,
// whatever the server's node), wires the door's COM1 to the caller's line, runs the door from
// the door directory with PCEXPRESS naming that directory, writes the time left back into a
// form that carries it (DOOR.SYS), removes the directory and ends with the door's exit code. A drop
// file it cannot trust ends it with exit code 3 and a message, and no door is started.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/bbs_records.h"
#include "tools/board_files.h"
#include "tools/call_home.h"
#include "tools/door_environment.h"
#include "tools/door_process.h"
#include "tools/drop_file_reader.h"
#include "tools/launch_check.h"
#include "tools/launch_connect.h"
#include "tools/launch_line.h"
#include "tools/launch_options.h"
#include "tools/launch_places.h"
#include "tools/launch_records.h"
#include "tools/private_board.h"
#include "tools/replace_file.h"
#include "tools/work_directory.h"

namespace {

using namespace vaskor::tools;
namespace fs = std::filesystem;

// Not an exit code the door gives: the server can tell that no door ran.
constexpr int kLaunchFailed = 3;
void Note(const DropFile& call, const std::string& text) {
  std::cerr << "quendril-launch: node " << int{call.node} << ": " << text << "\n";
}

// A form that carries the time back gets the minutes the door left in the record, read back
// after it ended.
void WriteTimeBack(const ReadDrop& drop, const PrivateBoard& board, const std::string& path) {
  if (drop.format->writeBack == nullptr) return;
  const auto bytes =
      board.Read(NodeFile(vaskor::kDoorInfoLayout), vaskor::kDoorInfoLayout.size + 1);
  if (!bytes || bytes->size() != vaskor::kDoorInfoLayout.size) {
    Note(drop.call, "the door left no whole PCEDOOR.DA1; " + path + " keeps the time it had");
    return;
  }
  vaskor::DoorInfoRecord record;
  std::copy(bytes->begin(), bytes->end(), record.bytes.begin());
  const std::string after = drop.format->writeBack(drop.bytes, drop.call, record.TimeLeft());
  if (after == drop.bytes) return;
  const auto* data = reinterpret_cast<const uint8_t*>(after.data());
  if (const int error = ReplaceFile(path, {data, after.size()}); error != 0)
    Note(drop.call, "cannot write the time left back to " + path + ": " + std::strerror(error));
}

// The connection --connect names, made last of all the checks; -1 without --connect.
int Connection(const DropFile& call, const LineChoices& line) {
  if (line.connect.empty()) return -1;
  NeedCallerToConnect(call, line);
  return ConnectTo(line.connect);
}

int Launch(const LaunchOptions& options) {
  const ReadDrop drop = ReadDropFile(options.dropFile, options.format);
  const DropFile& call = drop.call;
  try {
    LineChoices line = options.line;
    if (!line.ttyPath.empty()) line.ttyPath = Absolute(line.ttyPath);
    line.stdinTerminal = StdinTerminal();
    std::vector<std::string> args = {DoorProgram(options.door), "-N" + std::string(1, kKitNode)};
    args.insert(args.end(), options.doorSwitches.begin(), options.doorSwitches.end());
    const std::string doorDir = DoorDirectory(options.doorDir);
    const std::string workDir = WorkDirectory(options.workDir);
    // A refusal from here on ends the launcher, and so closes the connection too.
    line.connected = Connection(call, line);
    const std::optional<std::string> com1 = ComWiringFor(call, drop.format->line, line);
    RemoveLeftOvers(workDir);
    const PrivateBoard board(workDir, call.node, LockHolders::LauncherAndDoor);
    WriteRecords(board, call, options.records, options.bbsDir);
    const std::vector<std::string> env = CurrentEnvironment();
    const DosHome home = DosHomeFor(board.Dir(), MappedDrives(env));
    std::vector<int> handedOver;
    if (line.connected >= 0) handedOver.push_back(line.connected);
    const DoorRun run = RunDoor(args, DoorEnvironment(env, com1, home), doorDir, handedOver);
    if (run.signal != 0) Note(call, "the door was ended by signal " + std::to_string(run.signal));
    WriteTimeBack(drop, board, options.dropFile);
    return run.exitCode;
  } catch (const LaunchError& error) {
    throw LaunchError{"node " + std::to_string(call.node) + ": " + error.message};
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const LaunchOptions options = ParseLaunchOptions(argc, argv);
    if (options.help) {
      std::cout << kLaunchUsage;
      return 0;
    }
    if (options.version) {
      std::cout << "quendril-launch " QUENDRIL_VERSION "\n";
      return 0;
    }
    if (options.check) return CheckCall(options);
    return Launch(options);
  } catch (const LaunchError& error) {
    std::cerr << "quendril-launch: " << error.message << "; no door started\n";
    return kLaunchFailed;
  }
}
