// The platform's command processor, Z:\COMMAND.COM: its command tail made into a host shell's
// command line. Internal to the Linux platform.
#pragma once

#include <string>
#include <vector>

namespace platform::host {

struct HostCommand {
  std::vector<std::string> arguments;  // argv, argv[0] the program
  std::vector<std::string> environment;
  std::string startupFile;  // a shell start-up file to remove when the child has ended
};

// "/C command" (after any options such as "/E:1024"): the command through the host shell, or
// a batch file's lines when the command names one; no "/C": the shell, interactive, with
// the DOS prompt of the environment as its own.
HostCommand CommandProcessorCommand(const std::string& tail, std::vector<std::string> environment);
// A batch file run by the host shell.
HostCommand BatchCommand(const std::string& hostPath, const std::string& arguments,
                         std::vector<std::string> environment);
// The host shell's prompt for a DOS PROMPT value ("$_" a line break, "$p" the current
// directory, "$g" ">", "$l" "<", "$b" "|", "$q" "=", "$$" "$").
std::string ShellPrompt(const std::string& dosPrompt);
// The blank-separated words of a command tail ("double quotes" keep blanks).
std::vector<std::string> TailWords(const std::string& tail);

// At boot: COMSPEC in the program's environment names a command processor that is there. The
// platform's own, Z:\COMMAND.COM, when the host sets none, sets an empty one or names a
// program that is not there (which adds a line to problems); a bare name stays, for the kit
// to look for along PATH.
void SettleComspec(std::vector<std::string>& environment, std::vector<std::string>& problems);

}  // namespace platform::host
