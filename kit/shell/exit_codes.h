// The door's exit codes: how the BBS learns how the door ended. They sit with the shell, the
// lowest part of the kit, because the swap engine ends the door itself when it cannot read
// it back, and the shell sees nothing of the kit above it.
#pragma once

#include <cstdint>

namespace vaskor {

// A normal end: the door's own, the switch help, the time limit, inactivity, the sysop's
// hang-up or lock-out, and the end after a run-time error has been reported.
inline constexpr uint8_t kExitNormal = 0;
inline constexpr uint8_t kExitBadArgument = 1;  // a command-line argument that is not a switch
inline constexpr uint8_t kExitThrownOut = 1;    // the sysop's throw-out: back to the BBS
inline constexpr uint8_t kExitBadNode = 2;      // a "-N" switch longer than three characters
inline constexpr uint8_t kExitNoCarrier = 99;
inline constexpr uint8_t kExitUnreadable = 255;  // the door cannot be read back after a shell

// A port that cannot be opened ends the door with the low byte of the comm status.
constexpr uint8_t PortFailureExitCode(uint16_t commStatus) {
  return static_cast<uint8_t>(commStatus % 256);
}

}  // namespace vaskor
