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
#include "tools/door_environment.h"
#include "tools/door_process.h"
#include "tools/drop_file_reader.h"
#include "tools/launch_connect.h"
#include "tools/launch_line.h"
#include "tools/launch_options.h"
#include "tools/launch_records.h"
#include "tools/private_board.h"
#include "tools/replace_file.h"
#include "tools/work_directory.h"

extern char** environ;

namespace {

using namespace vaskor::tools;
namespace fs = std::filesystem;

// Not an exit code the door gives: the server can tell that no door ran.
constexpr int kLaunchFailed = 3;
// The door's configuration, which its directory must hold.
constexpr const char* kDoorConfiguration = "QUENDRIL.CFG";
// The kit's node inside the launcher's directory, and its record names.
constexpr char kKitNode = '1';

std::string NodeFile(const vaskor::RecordLayout& layout) {
  return std::string(layout.fileName) + kKitNode;
}

std::string Absolute(const std::string& path) {
  std::error_code ignored;
  return fs::absolute(path, ignored).lexically_normal().string();
}

std::string DoorProgram(const std::string& named) {
  std::string door = named;
  if (door.empty()) {
    std::error_code failed;
    door = (fs::read_symlink("/proc/self/exe", failed).parent_path() / "quendril").string();
  }
  door = Absolute(door);
  if (::access(door.c_str(), X_OK) != 0 || fs::is_directory(door))
    throw LaunchError{"the door " + door +
                      " is not a program that can be run (name it with "
                      "--door)"};
  return door;
}

// The door directory, which must hold the door's configuration: without it the door would
// end at once with an exit code the server takes for the sysop's.
std::string DoorDirectory(const std::string& named) {
  const std::string dir = Absolute(named.empty() ? "." : named);
  if (!fs::is_directory(dir))
    throw LaunchError{"the door directory " + dir + " is not a directory"};
  std::error_code failed;
  const std::string config = EntryNamed(dir, kDoorConfiguration, failed);
  if (failed)
    throw LaunchError{"the door directory " + dir + " cannot be read: " + failed.message()};
  if (config.empty() || !fs::is_regular_file(config, failed))
    throw LaunchError{"the door directory " + dir + " has no " + kDoorConfiguration +
                      " (the door's configuration; name the directory with --dir)"};
  return dir;
}

// Where the call's directory is made, once it is known to be safe there.
std::string WorkDirectory(const std::string& named) {
  const char* temporary = std::getenv("TMPDIR");
  const bool fromEnvironment = temporary != nullptr && *temporary != '\0';
  const std::string dir = Absolute(!named.empty() ? named : fromEnvironment ? temporary : "/tmp");
  NeedSafeWorkDirectory(dir, !named.empty() ? "--work-dir" : fromEnvironment ? "TMPDIR" : "/tmp");
  return dir;
}

void WriteRecords(const PrivateBoard& board, const DropFile& call, const LaunchOptions& options) {
  board.Write(NodeFile(vaskor::kDoorInfoLayout),
              FileOf(MakeDoorInfo(call, options.records)).Bytes());
  board.Write(NodeFile(vaskor::kBbsConfigLayout),
              FileOf(MakeBbsConfig(call, options.records)).Bytes());
  const auto conferences = BoardFile(options.bbsDir, vaskor::kConferenceLayout);
  const std::string conferenceFile(vaskor::kConferenceLayout.fileName);
  if (conferences)
    board.Write(conferenceFile, *conferences);
  else
    board.Write(conferenceFile, DefaultConferences().Bytes());
  if (const auto stats = BoardFile(options.bbsDir, vaskor::kBbsStatsLayout))
    board.Write(std::string(vaskor::kBbsStatsLayout.fileName), *stats);
}

std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    env.emplace_back(*entry);
  return env;
}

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
  if (call.line == CallLine::Local)
    throw LaunchError{
        "the drop file describes a local call, which has no caller to connect "
        "to (--connect)"};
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
    const PrivateBoard board(workDir, call.node);
    WriteRecords(board, call, options);
    const std::vector<std::string> env = Environment();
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
    return Launch(options);
  } catch (const LaunchError& error) {
    std::cerr << "quendril-launch: " << error.message << "; no door started\n";
    return kLaunchFailed;
  }
}
