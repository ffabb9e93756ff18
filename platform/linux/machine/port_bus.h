// The I/O port bus of the modelled PC: devices claim a range of port addresses and InPort and
// OutPort reach them by address. A port nothing claims reads FFh (the bus floats high) and
// ignores writes. Internal to the Linux platform.
#pragma once

#include <cstdint>

namespace platform::host {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t ReadPort(uint16_t offset) = 0;
  virtual void WritePort(uint16_t offset, uint8_t value) = 0;
};

inline constexpr uint8_t kFloatingBus = 0xFF;

// Claims count addresses from base for device; offsets given to the device start at 0.
void MapPorts(uint16_t base, uint16_t count, PortDevice* device);
// Gives back every range the device claimed.
void UnmapPorts(PortDevice* device);

// The modelled devices that need a look now and then (a DTR drop being timed, a serial
// device's modem lines): run from DeliverPendingInterrupts.
using DevicePoll = void (*)();
void SetDevicePoll(DevicePoll poll);

}  // namespace platform::host
