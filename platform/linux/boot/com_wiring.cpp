// Reading a COM port's environment value: the line, then options after commas.
#include "platform/linux/boot/com_wiring.h"

#include <cstdlib>

namespace platform::host {
namespace {

constexpr unsigned long kLowestBase = 0x100, kHighestBase = 0xFFF8;
constexpr unsigned long kHighestTcpPort = 65535;

// A network line's port, when given as a number, is one TCP has: a larger one would wrap
// round to another port.
bool PortNumberFits(const std::string& line, std::string& error) {
  if (line.rfind("tcp:", 0) != 0 && line.rfind("listen:", 0) != 0) return true;
  const std::string port = line.substr(line.rfind(':') + 1);
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) return true;
  if (port.size() <= 5 && std::stoul(port) <= kHighestTcpPort) return true;
  error = "port " + port + " is not a TCP port (0 to 65535)";
  return false;
}

}  // namespace

// Names match exactly, in lower case; "8250a" counts as a 16450. An unrecognised name gives
// nullopt, which ParseComWiring turns into its unknown option error.
std::optional<UartClass> ParseUartClass(const std::string& name) {
  if (name == "8250b") return UartClass::k8250B;
  if (name == "16450" || name == "8250a") return UartClass::k16450;
  if (name == "16550") return UartClass::k16550;
  if (name == "16550a") return UartClass::k16550A;
  return std::nullopt;
}

std::optional<ComWiring> ParseComWiring(const std::string& value, std::string& error) {
  ComWiring wiring;
  size_t start = 0;
  bool first = true;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    const std::string item = value.substr(start, comma - start);
    start = comma + 1;
    if (first) {
      wiring.line = item;
      first = false;
      continue;
    }
    const size_t equals = item.find('=');
    const std::string key = item.substr(0, equals);
    const std::string arg = equals == std::string::npos ? "" : item.substr(equals + 1);
    char* end = nullptr;
    if (key == "raw" && equals == std::string::npos) {
      wiring.raw = true;
    } else if (key == "base" && !arg.empty()) {
      const unsigned long base = std::strtoul(arg.c_str(), &end, 16);
      // A UART takes eight ports, from a multiple of 8, above the PC's own at 0-FFh.
      if (*end || base < kLowestBase || base > kHighestBase || base % 8 != 0) {
        error = "bad base address \"" + arg + "\" (a multiple of 8 from 100 to FFF8, in hex)";
        return std::nullopt;
      }
      wiring.base = static_cast<uint16_t>(base);
    } else if (key == "irq" && !arg.empty()) {
      const unsigned long irq = std::strtoul(arg.c_str(), &end, 10);
      // IRQ 0 and 1 are the timer's and the keyboard's.
      if (*end || irq < 2 || irq > 15) {
        error = "bad IRQ \"" + arg + "\" (2 to 15)";
        return std::nullopt;
      }
      wiring.irq = static_cast<uint8_t>(irq);
    } else if (key == "uart" && ParseUartClass(arg)) {
      wiring.uart = *ParseUartClass(arg);
    } else if (key == "term" && ParseTerminalChoice(arg)) {
      wiring.terminal = *ParseTerminalChoice(arg);
    } else {
      error = "unknown option \"" + item + "\"";
      return std::nullopt;
    }
  }
  if (wiring.line.empty()) {
    error = "no line named";
    return std::nullopt;
  }
  if (!PortNumberFits(wiring.line, error)) return std::nullopt;
  return wiring;
}

}  // namespace platform::host
