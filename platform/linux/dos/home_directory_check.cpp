// A BBS home directory too long for DOS names: the kit cuts every file name to 79 characters,
// so it finds none of the BBS files there and quietly runs the call as a local one. The sysop
// is told why at start-up, and how a drive mapping makes the names short.
#include "platform/linux/dos/home_directory_check.h"

#include <cstdio>
#include <optional>
#include <string>

#include "platform/linux/boot/machine_description.h"
#include "platform/linux/dos/dos_drives.h"

namespace platform::host {
namespace {

constexpr std::size_t kDosNameMax = 79;
// The longest of the BBS files' names: PCEDOOR.DAn and EXPRESS.CFn.
constexpr std::size_t kLongestBbsFileName = 11;

// A drive letter the host has not mapped, for the example.
char FreeDrive() {
  for (char letter = 'D'; letter < kProcessorDrive; ++letter)
    if (DriveRoot(BootedDescription(), letter).empty()) return letter;
  return 'D';
}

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
  if (directory.back() != '\\') directory.push_back('\\');
  if (directory.size() + kLongestBbsFileName <= kDosNameMax) return "";
  const std::string length = std::to_string(directory.size());
  std::string why = directory.size() > kDosNameMax
                        ? "PCEXPRESS is " + length + " characters long, more than the 79 a DOS " +
                              "name may have,"
                        : "PCEXPRESS is " + length + " characters long: with a BBS file's name " +
                              "(PCEDOOR.DAn) that passes the 79 characters a DOS name may have,";
  const char drive = FreeDrive();
  return why + " so the door finds no BBS file there and runs as a local call. Map a drive to " +
         "the directory and name the drive: VASKOR_DRIVE_" + drive + "=" +
         HostDirectoryOf(pcexpress) + " PCEXPRESS='" + drive + ":\\'";
}

void WarnOfLongHomeDirectory() {
  const std::optional<std::string> pcexpress =
      EnvironmentValue(BootedDescription().environment, "PCEXPRESS");
  if (!pcexpress) return;
  const std::string warning = LongHomeDirectoryWarning(*pcexpress);
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
}

}  // namespace platform::host
