// Reading the host's settings. Each variable is read here and nowhere else; a variable set
// twice counts with its first entry, as getenv finds it.
#include "platform/linux/boot/environment_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/linux/boot/com_wiring.h"
#include "platform/linux/console/console_socket_path.h"
#include "platform/linux/runtime/local_clock.h"

// Builds a MachineDescription from a list of NAME=value entries. Each reader takes one group of
// settings, looks its values up in the same list and writes into the same description; an unusable
// value adds a line to problems instead of stopping the read. The process's own environment comes
// in through ReadHostDescription, which copies it, so DescribeMachine works equally on a list made
// by hand. The list is moved into the description last, because the readers need it until then.
extern char** environ;

namespace platform::host {
namespace {

constexpr std::string_view kDrivePrefix = "VASKOR_DRIVE_";
constexpr std::string_view kComPrefix = "VASKOR_COM";

// The empty string is turned away explicitly, since find_first_not_of alone would pass it. Signs
// and spaces fail too, so "-5" and " 64" are not all digits.
bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The value of name ("" when unset).
std::string Value(const std::vector<std::string>& environment, const std::string& name) {
  // Unset and set-but-empty become the same here, so a reader that asks through Value treats NAME=
  // as no setting.
  return EnvironmentValue(environment, name).value_or("");
}

void ReadComPorts(const std::vector<std::string>& environment, MachineDescription& machine) {
  for (int com = 1; com <= kComPorts; ++com) {
    const std::string name = "VASKOR_COM" + std::to_string(com);
    const std::string value = Value(environment, name);
    if (value.empty()) continue;
    std::string error;
    machine.com[com - 1] = ParseComWiring(value, error);
    // The port stays unwired: the kit finds no UART there and says so.
    if (!machine.com[com - 1]) machine.problems.push_back(name + ": " + error);
  }
  // VASKOR_COM9, VASKOR_COM0 or VASKOR_COMX would be taken for a port that is wired.
  for (const std::string& entry : environment) {
    const std::string name = entry.substr(0, entry.find('='));
    // The min keeps substr from throwing on names shorter than the prefix, such as HOME; whether
    // the name begins with the prefix is tested next. VASKOR_COM12 gives "12" and is reported, as
    // just a single digit from 1 to kComPorts passes.
    const std::string number = name.substr(std::min(name.size(), kComPrefix.size()));
    if (name.rfind(kComPrefix, 0) != 0 ||
        (number.size() == 1 && number[0] >= '1' && number[0] <= '0' + kComPorts))
      continue;
    machine.problems.push_back(name + ": there is no COM" + number +
                               " (COM1 to COM8); nothing is wired");
  }
  const std::string fossil = Value(environment, "VASKOR_FOSSIL");
  machine.fossil = fossil == "1";
  if (!fossil.empty() && fossil != "0" && fossil != "1")
    machine.problems.push_back("VASKOR_FOSSIL: " + Quoted(fossil) + " is not 1 or 0; no FOSSIL");
}

void ReadClock(const std::vector<std::string>& environment, MachineDescription& machine) {
  const std::string start = Value(environment, "VASKOR_CLOCK");
  int64_t micros = 0;
  if (!start.empty()) {
    // micros is used only after a successful parse; otherwise start stays without a value, which
    // means the host's time.
    if (ParseLocalTime(start.c_str(), micros)) {
      machine.clock.start = micros;
    } else {
      machine.problems.push_back("VASKOR_CLOCK: " + Quoted(start) +
                                 " is not a date and time (2026-12-23T23:58:30); the clock "
                                 "starts at the host's time");
    }
  }
  const std::string rate = Value(environment, "VASKOR_CLOCK_RATE");
  if (rate.empty()) return;
  char* end = nullptr;
  const double value = std::strtod(rate.c_str(), &end);
  // A number with something after it counts as the number, as it always has.
  const bool number = end != rate.c_str() && value > 0 && std::isfinite(value);
  if (number) machine.clock.rate = value;
  // "2x" sets the rate to 2 and is still reported, with the note saying the clock runs at 2. "0"
  // leaves the rate at its default of 1, and the note names the host's rate.
  if (!number || *end != '\0') {
    machine.problems.push_back("VASKOR_CLOCK_RATE: " + Quoted(rate) +
                               " is not a positive number; the clock runs at " +
                               (number ? Number(value) : std::string("the host's rate")));
  }
}

// KB, or "off": a value that is neither is read as far as it is a number, as it always was.
int32_t ReadKilobytes(const std::vector<std::string>& environment, const std::string& name,
                      MachineDescription& machine) {
  const std::string value = Value(environment, name);
  if (value.empty() || value == "off") return -1;
  // atoi stops at the first character it cannot use: "640K" gives 640 and "abc" gives 0, both
  // reported as the size taken, while "-5" stays negative and is reported as none loaded.
  const int32_t kilobytes = std::atoi(value.c_str());
  if (!AllDigits(value)) {
    machine.problems.push_back(name + ": " + Quoted(value) + " is not a size in KB or \"off\"; " +
                               (kilobytes < 0 ? std::string("none is loaded")
                                              : "taken as " + std::to_string(kilobytes) + " KB"));
  }
  return kilobytes;
}

void ReadDrives(const std::vector<std::string>& environment, MachineDescription& machine) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string root = Value(environment, std::string(kDrivePrefix) + letter);
    // Skipping keeps the description's default, so C: stays on "/" unless VASKOR_DRIVE_C names
    // another root.
    if (root.empty()) continue;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // "/srv/bbs//" arrives here as "/srv/bbs", while "/" keeps its one slash because the loop
    // stops at length 1.
    machine.drives[letter - 'A'] = root;
  }
}

void ReadConsole(const std::vector<std::string>& environment, MachineDescription& machine) {
  const std::string mode = Value(environment, "VASKOR_CONSOLE");
  // A console served on a socket leaves the door's own standard streams to the BBS.
  const bool socket = mode.rfind(console::kSocketForm, 0) == 0;
  // Set for the socket form even when its path is rejected below, so a bad path leaves the machine
  // headless.
  machine.headless = mode == "none" || socket;
  console::SocketPlace place;
  std::string error;
  if (socket && console::ParseSocketPlace(mode, place, error)) {
    // sizeof counts the prefix's terminating NUL, so one less is the prefix's length and what
    // remains is the path.
    machine.consoleSocket = mode.substr(sizeof console::kSocketForm - 1);
  } else if (socket) {
    machine.problems.push_back("VASKOR_CONSOLE: " + error + "; no console is served");
  } else if (!mode.empty() && !machine.headless) {
    machine.problems.push_back("VASKOR_CONSOLE: " + Quoted(mode) +
                               " is not \"none\" or \"socket:<path>\"; the screen is drawn "
                               "on the terminal");
  }
}

}  // namespace

MachineDescription DescribeMachine(std::vector<std::string> environment) {
  MachineDescription machine;
  ReadComPorts(environment, machine);
  ReadClock(environment, machine);
  machine.emsKilobytes = ReadKilobytes(environment, "VASKOR_EMS", machine);
  machine.xmsKilobytes = ReadKilobytes(environment, "VASKOR_XMS", machine);
  ReadDrives(environment, machine);
  ReadConsole(environment, machine);
  machine.shell = Value(environment, "SHELL");
  const std::string temporary = Value(environment, "TMPDIR");
  // An unset or empty TMPDIR keeps the default, "/tmp".
  if (!temporary.empty()) machine.temporaryDirectory = temporary;
  machine.environment = std::move(environment);
  return machine;
}

MachineDescription ReadHostDescription() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    environment.emplace_back(*entry);
  return DescribeMachine(environment);
}

}  // namespace platform::host
