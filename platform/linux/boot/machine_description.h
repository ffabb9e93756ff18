// The machine as the host's settings describe it: read from the environment once, at
// start-up (boot/environment_reader.h), and built by the boot (boot/machine_boot.h). Nothing
// else in the platform reads the environment; a test builds a description of its own and
// boots from it. A plain value. Internal to the Linux platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/lines/terminal_profile.h"
#include "platform/linux/machine/serial_hardware.h"

namespace platform::host {

// What VASKOR_COM<n>=<line>[,raw][,base=<hex>][,irq=<n>][,uart=<class>][,term=<profile>]
// wires a port to.
struct ComWiring {
  std::string line;   // "socket:5", "listen:2323", "pty"...
  bool raw = false;   // a network line without telnet
  uint16_t base = 0;  // 0: the COM number's standard address
  uint8_t irq = 0;    // 0: its standard IRQ
  UartClass uart = UartClass::k16550A;
  TerminalChoice terminal = TerminalChoice::kLineDefault;  // the caller's terminal
};

// The local clock: from a start and at a rate (VASKOR_CLOCK, VASKOR_CLOCK_RATE), or the
// host's own time.
struct ClockDescription {
  std::optional<int64_t> start;  // local microseconds; none: the host's local time at boot
  double rate = 1.0;
};

inline constexpr int kDriveLetters = 26;

struct MachineDescription {
  // COM1 first; a port without wiring has no UART (unset, or a value that could not be read).
  std::array<std::optional<ComWiring>, kComPorts> com{};
  bool fossil = false;  // VASKOR_FOSSIL=1: INT 14h serves the wired ports
  ClockDescription clock;
  int32_t emsKilobytes = -1;  // VASKOR_EMS, VASKOR_XMS; -1: no manager loaded
  int32_t xmsKilobytes = -1;
  // The host directory of each drive letter (VASKOR_DRIVE_<letter>), "" for none; C: is the
  // host root unless mapped elsewhere.
  std::array<std::string, kDriveLetters> drives{"", "", "/"};
  bool headless = false;                    // VASKOR_CONSOLE=none, or socket:<path>
  std::string shell;                        // SHELL, as given
  std::string temporaryDirectory = "/tmp";  // TMPDIR
  // VASKOR_CONSOLE=socket:<path>: the console served there (console/console_socket_path.h),
  // "" for none.
  std::string consoleSocket;
  // The program's environment ("NAME=value", in the host's order), which the DOS environment
  // block is made from. The boot settles COMSPEC in it.
  std::vector<std::string> environment;
  // One line for each value that could not be used, naming its variable ("VASKOR_COM1: bad
  // IRQ "99""); start-up writes them to standard error.
  std::vector<std::string> problems;
};

// The description the machine was booted from, which each part of the platform takes its
// settings from (defined with the boot; an empty description before it).
const MachineDescription& BootedDescription();

// The host directory drive letter maps to ("" for none).
const std::string& DriveRoot(const MachineDescription& description, char letter);
// The lines the wired COM ports name.
std::vector<std::string> WiredLines(const MachineDescription& description);
// The value of an environment variable, the first entry of that name.
std::optional<std::string> EnvironmentValue(const std::vector<std::string>& environment,
                                            const std::string& name);

}  // namespace platform::host
