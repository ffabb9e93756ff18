// Reading a COM port's environment value: the line, then options after commas.
#include "platform/linux/boot/com_wiring.h"

#include <cstdlib>

namespace platform::host {

// Names match exactly, in lower case; "8250a" counts as a 16450. An unrecognised name gives
// nullopt, which ParseComWiring turns into its unknown option error.
std::optional<UartClass> ParseUartClass(const std::string& name) {
  if (name == "8250b") return UartClass::k8250B;
  if (name == "16450" || name == "8250a") return UartClass::k16450;
  if (name == "16550") return UartClass::k16550;
  if (name == "16550a") return UartClass::k16550A;
  return std::nullopt;
}

// Options apply from left to right, so a repeated one overrides the earlier. error is set only on
// failure.
std::optional<ComWiring> ParseComWiring(const std::string& value, std::string& error) {
  ComWiring wiring;
  size_t start = 0;
  bool first = true;
  // The last item leaves start at size + 1, which ends the loop. With "pty," start equals size
  // after the first item, so one more pass sees an empty item and rejects it.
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
      // *end rejects trailing characters, as in "3f8x". The upper limit keeps base + 7 within 16
      // bits.
      if (*end || base == 0 || base > 0xFFF8) {
        error = "bad base address \"" + arg + "\"";
        return std::nullopt;
      }
      wiring.base = static_cast<uint16_t>(base);
    } else if (key == "irq" && !arg.empty()) {
      const unsigned long irq = std::strtoul(arg.c_str(), &end, 10);
      if (*end || irq > 15) {
        error = "bad IRQ \"" + arg + "\"";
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
  // Checked last, so ",foo" reports the unknown option, not the empty line.
  if (wiring.line.empty()) {
    error = "no line named";
    return std::nullopt;
  }
  return wiring;
}

}  // namespace platform::host
