// COMSPEC as the program's environment shows it: the host's own when it names a program that
// is there, else the platform's command processor. A COMSPEC naming a program that is not
// there would leave the sysop without a shell, since the kit's own fallback looks for a
// COMMAND.COM along PATH, where there is none.
#include <strings.h>
#include <sys/stat.h>

#include "platform/linux/dos/command_processor.h"
#include "platform/linux/dos/dos_drives.h"
#include "platform/linux/dos/dos_host.h"

namespace platform::host {
namespace {

constexpr const char* kVariable = "COMSPEC=";
// Where a COMSPEC's program name ends and its options begin, as the kit reads it.
constexpr const char* kSeparators = ";,=+/\"[]|<> \t";

std::string PlatformComspec() {
  return std::string(1, kProcessorDrive) + ":\\" + kProcessorName;
}

std::string ProgramOf(const std::string& value) {
  const std::size_t start = value.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  const std::size_t end = value.find_first_of(kSeparators, start);
  return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool FileThere(const std::string& dosPath) {
  std::string absolute;
  if (!AbsoluteDosPath(dosPath, absolute)) return false;
  if (IsProcessorDrive(absolute[0]))
    return strcasecmp(absolute.c_str(), PlatformComspec().c_str()) == 0;
  std::string hostPath;
  bool exists = false;
  struct stat info {};
  return ResolveDosPath(dosPath, hostPath, exists) == 0 && exists &&
         stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// As named, or without an extension as the kit tries it: .COM, .EXE, then .BAT.
bool ProgramThere(const std::string& program) {
  if (FileThere(program)) return true;
  const std::size_t name = program.find_last_of(":\\");
  if (program.find('.', name == std::string::npos ? 0 : name + 1) != std::string::npos)
    return false;
  for (const char* extension : {".COM", ".EXE", ".BAT"})
    if (FileThere(program + extension)) return true;
  return false;
}

}  // namespace

void SettleComspec(std::vector<std::string>& environment, std::vector<std::string>& problems) {
  const std::string variable = kVariable;
  for (std::string& entry : environment) {
    if (entry.compare(0, variable.size(), variable) != 0) continue;
    const std::string program = ProgramOf(entry.substr(variable.size()));
    // A bare name is the kit's to look for, along PATH.
    if (!program.empty() && program.find_first_of(":\\") == std::string::npos) return;
    if (!program.empty() && ProgramThere(program)) return;
    if (!program.empty()) {
      problems.push_back("COMSPEC: \"" + program + "\" is not there; the sysop's shell is " +
                         PlatformComspec());
    }
    entry = variable + PlatformComspec();
    return;
  }
  environment.push_back(variable + PlatformComspec());
}

}  // namespace platform::host
