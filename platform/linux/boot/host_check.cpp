// The host's part of the door's check (--check): what the booted description sets up, told
// without opening a line, writing a file or taking the terminal. A descriptor the BBS would
// pass (socket:<fd>) is looked at, never read or written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/boot/machine_boot.h"
#include "platform/linux/boot/machine_description.h"
#include "platform/linux/dos/dos_drives.h"
#include "platform/linux/dos/home_directory_check.h"
#include "platform/linux/lines/caller_lines.h"
#include "platform/linux/lines/line_factory.h"
#include "platform/linux/lines/socket_fault.h"
#include "platform/sysop_notes.h"

namespace platform {
namespace {

using host::ComWiring;
using host::MachineDescription;

// Produces the list of facts and faults that describes the booted machine. CheckHost reads the
// description the boot left, so the machine has to be booted first, and gathers the lines in
// order: recorded problems, drives and home directory, COM ports, FOSSIL, console. A COM line
// judged faulty is also recorded as that port's line error, so later questions about its wiring
// are answered as if opening it had failed. Fact and Fault differ just in the flag they set beside
// the text.
CheckLine Fact(const std::string& text) {
  return {false, text};
}
CheckLine Fault(const std::string& text) {
  return {true, text};
}

// The line default has no name of its own and gives an empty string, so CheckComPorts resolves it
// to a choice for the line before asking.
const char* TerminalName(host::TerminalChoice choice) {
  switch (choice) {
    case host::TerminalChoice::kAnsi:
      return "ANSI (term=ansi)";
    case host::TerminalChoice::kAnsiBbs:
      return "ANSI-BBS (term=ansi-bbs)";
    case host::TerminalChoice::kVtUtf8:
      return "VT with UTF-8 (term=vt)";
    case host::TerminalChoice::kAutomatic:
      return "asked of the caller's telnet client (term=auto)";
    case host::TerminalChoice::kLineDefault:
      break;
  }
  return "";
}

// Upper case without a prefix: 0x3F8 becomes "3F8" and the caller adds the h. A port base has 16
// bits, so it needs at most four digits and the NUL.
std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// The line as it stands before the door opens it; a descriptor only looked at.
CheckLine LineState(int com, const std::string& line) {
  // CheckComPorts cuts this prefix off again at the first ": ", so it has to stay at the front in
  // this form.
  const std::string port = "COM" + std::to_string(com) + ": ";
  if (line.rfind("socket:", 0) == 0) {
    const std::string number = line.substr(7);
    const bool digits =
        !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
    // With at most nine digits the largest number is 999999999, which fits an int, so stoi below
    // cannot throw.
    if (!digits || number.size() > 9) return Fault(port + line + " names no descriptor");
    const int fd = std::stoi(number);
    // F_GETFD asks just for the descriptor's flags and moves no data. A closed descriptor is a
    // fact and not a fault, because a check run outside the BBS does not inherit the one a call
    // would get.
    if (fcntl(fd, F_GETFD) < 0) return Fact(port + line + " is not open here (the BBS passes it)");
    const std::string fault = host::SocketFault(fd);
    if (!fault.empty()) return Fault(port + "descriptor " + number + " " + fault);
    return Fact(port + line + " is an open stream socket");
  }
  if (line.rfind("tty:", 0) == 0) {
    struct stat status {};
    const std::string path = line.substr(4);
    // stat looks at the path without opening the device; opening a serial line could block or
    // change its modem signals.
    if (stat(path.c_str(), &status) != 0) return Fault(port + path + " is not there");
    if (!S_ISCHR(status.st_mode)) return Fault(port + path + " is no terminal device");
    return Fact(port + path + " is a terminal device");
  }
  // The remaining forms are told from their text alone: nothing is bound, connected or created for
  // them.
  if (line.rfind("listen:", 0) == 0) return Fact(port + "the door waits there for its caller");
  if (line.rfind("tcp:", 0) == 0) return Fact(port + "the door connects out to its caller");
  if (line == "pty") return Fact(port + "the caller's terminal opens a new pseudo-terminal");
  if (line == "stdio") return Fact(port + "the caller is on standard input and output");
  return Fault(port + "unknown line \"" + line + "\"");
}

void CheckComPorts(const MachineDescription& machine, std::vector<CheckLine>& lines) {
  bool any = false;
  for (int com = 1; com <= host::kComPorts; ++com) {
    const std::optional<ComWiring>& wiring = machine.com[com - 1];
    // A port whose value could not be read has no wiring either and is skipped here; its reason is
    // among the problems CheckHost lists first.
    if (!wiring) continue;
    any = true;
    std::string text = "COM" + std::to_string(com) + " is wired to " + wiring->line + ", ";
    text += wiring->raw ? "raw" : "telnet";
    const host::TerminalChoice choice = wiring->terminal == host::TerminalChoice::kLineDefault
                                            ? host::LineDefault(wiring->line, !wiring->raw)
                                            : wiring->terminal;
    text += std::string(", the caller's terminal ") + TerminalName(choice);
    // A base or IRQ of 0 stands for the COM number's standard one, so just an explicit setting is
    // printed.
    if (wiring->base != 0) text += ", base " + Hex(wiring->base) + "h";
    if (wiring->irq != 0) text += ", IRQ " + std::to_string(wiring->irq);
    if (machine.fossil) text += ", through the FOSSIL driver";
    lines.push_back(Fact(text));
    // For a fault, the text without its port prefix becomes the line error: "COM2: /dev/ttyS1 is
    // not there" is recorded as "/dev/ttyS1 is not there".
    const CheckLine state = LineState(com, wiring->line);
    // The port would be left unwired: what the call would say of it says why.
    if (state.fault) host::NoteComLineError(com, state.text.substr(state.text.find(": ") + 2));
    lines.push_back(state);
  }
  if (!any) lines.push_back(Fact("no COM port is wired"));
}

void CheckHome(const MachineDescription& machine, std::vector<CheckLine>& lines) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string& root = host::DriveRoot(machine, letter);
    if (!root.empty() && !host::IsProcessorDrive(letter))
      lines.push_back(Fact("drive " + std::string(1, letter) + ": is " + root));
  }
  for (const std::string& fault : host::DriveFaults(machine)) lines.push_back(Fault(fault));
  const std::optional<std::string> pcexpress =
      host::EnvironmentValue(machine.environment, "PCEXPRESS");
  const std::string fault = host::HomeDirectoryFault(pcexpress);
  // An empty PCEXPRESS counts as unset. This decides whether the message below is a fact or a
  // fault, and it also skips the length warning, which would otherwise read a value that may not
  // exist.
  const bool unset = !pcexpress || pcexpress->empty();
  if (!fault.empty()) {
    // Unset is no fault in itself: the door directory may be the BBS home, as the demo's is.
    lines.push_back(unset ? Fact(fault) : Fault(fault));
  } else {
    std::string absolute;
    host::AbsoluteDosPath(*pcexpress, absolute);
    lines.push_back(
        Fact("BBS home: PCEXPRESS='" + *pcexpress + "' is " + host::HostPathOf(absolute)));
  }
  const std::string warning = unset ? "" : host::LongHomeDirectoryWarning(*pcexpress);
  if (!warning.empty()) lines.push_back(Fault(warning));
}

CheckLine ConsoleState(const MachineDescription& machine) {
  // Tested before headless, which is set for a socket console as well; in the other order a served
  // console would be reported as VASKOR_CONSOLE=none.
  if (!machine.consoleSocket.empty())
    return Fact("console: none on this terminal; served for quendril-console at " +
                machine.consoleSocket);
  if (machine.headless) return Fact("console: none (VASKOR_CONSOLE=none)");
  const std::vector<std::string> wired = host::WiredLines(machine);
  // Asked before isatty, since the caller's line can itself be a terminal and would otherwise be
  // reported as the local screen.
  if (host::CarriesCallerLine(STDIN_FILENO, wired) || host::CarriesCallerLine(STDOUT_FILENO, wired))
    return Fact("console: none, as standard input or output is the caller's line");
  if (isatty(STDOUT_FILENO) == 1) return Fact("console: the screen is drawn on this terminal");
  return Fact("console: none, as standard output is no terminal (the screen is kept in memory)");
}

}  // namespace

std::vector<CheckLine> CheckHost() {
  const MachineDescription& machine = host::BootedDescription();
  std::vector<CheckLine> lines;
  // Each problem counts as a fault even where its value was partly used, such as a clock rate of
  // "2x".
  for (const std::string& problem : machine.problems) lines.push_back(Fault(problem));
  CheckHome(machine, lines);
  CheckComPorts(machine, lines);
  if (machine.fossil) lines.push_back(Fact("VASKOR_FOSSIL=1: a FOSSIL driver answers INT 14h"));
  // ConsoleState returns at its first match, so the list ends with exactly one console line and is
  // never empty.
  lines.push_back(ConsoleState(machine));
  return lines;
}

}  // namespace platform
