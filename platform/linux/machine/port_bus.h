// The I/O port bus of the modelled PC: devices claim a range of port addresses and InPort and
// OutPort reach them by address. A port nothing claims reads FFh (the bus floats high) and
// ignores writes. Internal to the Linux platform.
#pragma once

#include <cstdint>

#include "platform/cpu.h"

namespace platform::host {

using PortAccess = platform::detail::PortAccess;

// The decoder calls a device through handlers for each of its ports. A device gives its
// busiest registers handlers of their own (made with RegisterReader and RegisterWriter below),
// so that such an access is one call with no look at which register it is; every other port
// goes through ReadPort and WritePort.
class PortDevice {
 public:
  virtual uint8_t ReadPort(uint16_t offset) = 0;
  virtual void WritePort(uint16_t offset, uint8_t value) = 0;
  // The handlers for the port at offset, looked up once when the device is mapped.
  virtual PortAccess AccessAt(uint16_t offset);

 protected:
  // Not virtual: the bus never owns a device.
  ~PortDevice() = default;
};

// Handlers for one register of a Device, made from its member functions: the decoder hands
// them the device it mapped, as the PortDevice it was given.
template <typename Device, uint8_t (Device::*kRead)()>
uint8_t RegisterReader(const platform::detail::PortSlot& slot) {
  return (static_cast<Device*>(static_cast<PortDevice*>(slot.device))->*kRead)();
}
template <typename Device, void (Device::*kWrite)(uint8_t)>
void RegisterWriter(const platform::detail::PortSlot& slot, uint8_t value) {
  (static_cast<Device*>(static_cast<PortDevice*>(slot.device))->*kWrite)(value);
}
// A register's handlers used from the device's own ReadPort and WritePort.
inline uint8_t ReadThrough(PortAccess access, PortDevice* device, uint16_t offset) {
  return access.read({access, device, offset});
}
inline void WriteThrough(PortAccess access, PortDevice* device, uint16_t offset, uint8_t value) {
  access.write({access, device, offset}, value);
}

inline constexpr uint8_t kFloatingBus = 0xFF;

// Claims count addresses from base for device; offsets given to the device start at 0. Where
// two claims overlap, the earlier one answers.
void MapPorts(uint16_t base, uint16_t count, PortDevice* device);
// Gives back every range the device claimed.
void UnmapPorts(PortDevice* device);

// The modelled devices that need a look now and then (a DTR drop being timed, a serial
// device's modem lines): run from DeliverPendingInterrupts at the first instruction boundary
// of each tick of the BIOS count, and at the next one after it is set.
using DevicePoll = void (*)();
void SetDevicePoll(DevicePoll poll);

}  // namespace platform::host
