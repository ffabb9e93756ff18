// The I/O port bus of the modelled PC: devices claim a range of port addresses and InPort and
// OutPort reach them by address. A port nothing claims reads FFh (the bus floats high) and
// ignores writes. Internal to the Linux platform.
#pragma once

#include <array>
#include <cstdint>

namespace platform::host {

class PortDevice {
 public:
  virtual uint8_t ReadPort(uint16_t offset) = 0;
  virtual void WritePort(uint16_t offset, uint8_t value) = 0;

 protected:
  // Not virtual: the bus never owns a device, and the device that answers where the bus
  // floats stays trivially destructible, so it answers exit procedures' port I/O.
  ~PortDevice() = default;
};

inline constexpr uint8_t kFloatingBus = 0xFF;

// Claims count addresses from base for device; offsets given to the device start at 0. Where
// two claims overlap, the earlier one answers.
void MapPorts(uint16_t base, uint16_t count, PortDevice* device);
// Gives back every range the device claimed.
void UnmapPorts(PortDevice* device);

// Who answers at one port address: the device and the port's offset in the range it claimed.
// In the decoder's pages the device is never null: where no device sits, the floating bus
// answers.
struct PortSlot {
  PortDevice* device = nullptr;
  uint16_t offset = 0;
};

namespace detail {
// The address decoder: 256 pages of 256 ports. Where no device sits the page is the one
// floating page, shared and never written, so a bus with a few devices costs a few pages and
// not a slot for every one of the 65536 ports.
inline constexpr int kPortPageBits = 8;
inline constexpr int kPortPages = 1 << (16 - kPortPageBits);
using PortPage = std::array<PortSlot, 1 << kPortPageBits>;
extern constinit std::array<const PortPage*, kPortPages> port_pages;
}  // namespace detail

// Who answers at a port. Inline: every IN and OUT decodes.
inline const PortSlot& PortAt(uint16_t port) {
  const detail::PortPage& page = *detail::port_pages[port >> detail::kPortPageBits];
  return page[port & ((1 << detail::kPortPageBits) - 1)];
}

// The modelled devices that need a look now and then (a DTR drop being timed, a serial
// device's modem lines): run from DeliverPendingInterrupts at the first instruction boundary
// of each tick of the BIOS count, and at the next one after it is set.
using DevicePoll = void (*)();
void SetDevicePoll(DevicePoll poll);

}  // namespace platform::host
