// A window on a UART's registers: the driver is pointed at the window's address, and every
// access it makes there is recorded and passed on to the chip behind it. The window can also
// play a transmitter whose shift register never empties (a chip whose transmit clock has
// stopped), which nothing on the line side can end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cpu.h"
#include "platform/linux/machine/port_bus.h"

namespace vaskor::testing {

class RegisterWindow : public platform::host::PortDevice {
 public:
  struct Access {
    bool write;
    uint8_t offset, value;
    bool operator==(const Access&) const = default;
  };
  static constexpr uint8_t kLsr = 5, kLsrTransmitterEmpty = 0x40;

  RegisterWindow(uint16_t base, uint16_t chip) : chip_(chip) {
    platform::host::MapPorts(base, 8, this);
  }
  ~RegisterWindow() { platform::host::UnmapPorts(this); }
  RegisterWindow(const RegisterWindow&) = delete;
  RegisterWindow& operator=(const RegisterWindow&) = delete;

  uint8_t ReadPort(uint16_t offset) override {
    uint8_t value = platform::InPort(chip_ + offset);
    if (offset == kLsr && transmitterStuck) value &= ~kLsrTransmitterEmpty;
    accesses.push_back({false, uint8_t(offset), value});
    return value;
  }
  void WritePort(uint16_t offset, uint8_t value) override {
    accesses.push_back({true, uint8_t(offset), value});
    platform::OutPort(chip_ + offset, value);
  }

  std::vector<Access> accesses;
  bool transmitterStuck = false;

 private:
  uint16_t chip_;
};

}  // namespace vaskor::testing
