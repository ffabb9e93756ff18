// What a COM port of the modelled PC can have: eight port numbers and the UART classes of
// the 8250 family. Kept apart from the UART model so that the machine's description can name
// them without taking in the device. Internal to the Linux platform.
#pragma once

#include <cstdint>

namespace platform::host {

inline constexpr int kComPorts = 8;

enum class UartClass : uint8_t { k8250B, k16450, k16550, k16550A };

}  // namespace platform::host
