// A BBS home directory too long for DOS names: the kit cuts every file name to 79 characters,
// so it finds none of the BBS files there and quietly runs the call as a local one. The sysop
// is told why at start-up, and how a drive mapping makes the names short.
#include "platform/linux/dos/home_directory_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/boot/machine_description.h"
#include "platform/linux/dos/dos_drives.h"
#include "platform/sysop_notes.h"

namespace platform::host {
namespace {

constexpr std::size_t kDosNameMax = 79;
// The longest of the BBS files' names: PCEDOOR.DAn and EXPRESS.CFn.
constexpr std::size_t kLongestBbsFileName = 11;

// A drive letter the host has not mapped, for the example.
char FreeDrive() {
  // Letters from D up to, but not including, kProcessorDrive are tried, and an empty root means
  // unmapped. When all of them are mapped, D is named anyway, since the letter only serves as an
  // example.
  for (char letter = 'D'; letter < kProcessorDrive; ++letter)
    if (DriveRoot(BootedDescription(), letter).empty()) return letter;
  return 'D';
}

// Puts a real path into the sysop's example where it can: a text that is no DOS path, or one on an
// unmapped drive, leaves hostPath empty and the placeholder is shown instead.
std::string HostDirectoryOf(const std::string& dosPath) {
  std::string absolute;
  std::string hostPath;
  if (AbsoluteDosPath(dosPath, absolute)) hostPath = HostPathOf(absolute);
  return hostPath.empty() ? "<the host directory>" : hostPath;
}

}  // namespace

std::string LongHomeDirectoryWarning(const std::string& pcexpress) {
  std::string directory = pcexpress;
  if (directory.empty()) return "";
  // The separator is part of every full name, so it counts in the check and in the length
  // reported: C:\BBS counts as 7 characters.
  if (directory.back() != '\\') directory.push_back('\\');
  // Up to 68 characters pass, as 68 + 11 is 79. From 69 to 79 the warning blames directory and
  // file name together; from 80 the directory alone is too long.
  if (directory.size() + kLongestBbsFileName <= kDosNameMax) return "";
  const std::string length = std::to_string(directory.size());
  std::string why = directory.size() > kDosNameMax
                        ? "PCEXPRESS is " + length + " characters long, more than the 79 a DOS " +
                              "name may have,"
                        : "PCEXPRESS is " + length + " characters long: with a BBS file's name " +
                              "(PCEDOOR.DAn) that passes the 79 characters a DOS name may have,";
  const char drive = FreeDrive();
  // The sum starts from a std::string, so drive is appended as a letter; a literal plus a char
  // would be pointer arithmetic.
  return why + " so the door finds no BBS file there and runs as a local call. Map a drive to " +
         "the directory and name the drive: VASKOR_DRIVE_" + drive + "=" +
         HostDirectoryOf(pcexpress) + " PCEXPRESS='" + drive + ":\\'";
}

std::string HomeDirectoryFault(const std::optional<std::string>& pcexpress) {
  // Unset and empty count as the same fault, and returning here keeps the dereferences below
  // valid.
  if (!pcexpress || pcexpress->empty()) {
    char here[4096];
    const std::string current = getcwd(here, sizeof here) ? here : ".";
    return "PCEXPRESS is not set: the door looks for the BBS files (PCEDOOR.DAn, EXPRESS.CFn) "
           "in the current directory, " +
           current;
  }
  const std::string named = "PCEXPRESS='" + *pcexpress + "'";
  const std::string instead = ": the door finds no BBS file there and runs as a local call";
  std::string absolute;
  if (!AbsoluteDosPath(*pcexpress, absolute)) return named + " is no DOS path" + instead;
  const std::string host = HostPathOf(absolute);
  // An empty host path means an unmapped drive; it is told apart here, before stat would be asked
  // about an empty name.
  if (host.empty())
    return named + " is on drive " + absolute.substr(0, 2) + ", which is not mapped (no " +
           "VASKOR_DRIVE_" + absolute[0] + ")" + instead;
  struct stat status {};
  if (stat(host.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    return named + " names " + host + ", which is not a directory" + instead;
  return "";
}

std::vector<std::string> DriveFaults(const MachineDescription& machine) {
  std::vector<std::string> faults;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("VASKOR_DRIVE_") + letter;
    const std::optional<std::string> value = EnvironmentValue(machine.environment, variable);
    if (!value || value->empty()) continue;
    struct stat status {};
    if (stat(DriveRoot(machine, letter).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
    faults.push_back(variable + "=" + *value + " is not a directory: drive " + letter +
                     ": is not ready, and nothing on it is found");
  }
  return faults;
}

void WarnOfHomeDirectory() {
  const MachineDescription& machine = BootedDescription();
  for (const std::string& fault : DriveFaults(machine)) NoteForSysop(fault);
  const std::optional<std::string> pcexpress = EnvironmentValue(machine.environment, "PCEXPRESS");
  const std::string fault = HomeDirectoryFault(pcexpress);
  if (!fault.empty()) NoteForSysop(fault);
  // The length check needs a value and measures the text as written, not the absolute path. It
  // runs even after a fault above, so one start can give both notes.
  const std::string warning = pcexpress ? LongHomeDirectoryWarning(*pcexpress) : "";
  if (!warning.empty()) NoteForSysop(warning);
}

}  // namespace platform::host
