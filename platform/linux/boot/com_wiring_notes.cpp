// A COM port's wiring in the sysop's words, for the door's notes and its check.
#include <optional>
#include <string>

#include "platform/linux/boot/machine_boot.h"
#include "platform/linux/boot/machine_description.h"
#include "platform/sysop_notes.h"

namespace platform {

// Puts the booted description and the recorded line errors into words about one COM port. A port
// whose line failed to open counts as unwired, so its wiring comes back empty just like that of an
// unset or out-of-range port, and the advice tells these cases apart by testing them in turn.
std::string ComWiring(int com) {
  if (com < 1 || com > host::kComPorts || !host::ComLineError(com).empty()) return "";
  const std::optional<host::ComWiring>& wiring = host::BootedDescription().com[com - 1];
  return wiring ? wiring->line : "";
}

bool FossilLoaded() {
  return host::BootedDescription().fossil;
}

std::string ComWiringAdvice(int com) {
  const std::string name = "VASKOR_COM" + std::to_string(com);
  const std::string set =
      "set it to the caller's line (socket:<fd>, tcp:<host>:<port>, "
      "listen:[<host>:]<port>, tty:<path>, pty or stdio)";
  const std::string value =
      host::EnvironmentValue(host::BootedDescription().environment, name).value_or("");
  if (value.empty()) return name + " is not set: " + set;
  if (!host::ComLineError(com).empty())
    return name + "=" + value + " could not be opened (" + host::ComLineError(com) + ")";
  // No open error is recorded at this point, so an empty wiring means the value gave the port no
  // usable wiring.
  if (ComWiring(com).empty()) return name + "=" + value + " could not be used: " + set;
  return name + "=" + value +
         " is wired at another address than the BBS configuration's "
         "UartBaseAddress: give it base= and irq= to match";
}

}  // namespace platform
