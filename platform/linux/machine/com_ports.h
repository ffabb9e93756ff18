// The PC's serial ports as wired on this machine: for each COM number 1..8 the boot wires
// (as VASKOR_COM<n> describes it), a UART at the port's base address and IRQ connected to a
// line backend; or, with VASKOR_FOSSIL=1, the line handed to the FOSSIL service. Internal to
// the platform.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/linux/machine/line.h"
#include "platform/linux/machine/serial_hardware.h"
#include "platform/linux/machine/uart16550.h"

namespace platform::host {

struct ComResources {
  uint16_t base;
  uint8_t irq;
};
// COM1 3F8h/IRQ 4, COM2 2F8h/IRQ 3, COM3 3E8h/IRQ 4, COM4 2E8h/IRQ 3, COM5-8 4220h, 4228h,
// 5220h, 5228h on IRQ 3.
ComResources StandardResources(int com);

// Wires COM number com to line: a UART of the given class at base/IRQ (0: the standard
// ones), or, with fossil, the FOSSIL service's port com - 1 with the UART left unconnected.
// Replaces whatever was wired there.
void WireComPort(int com, std::unique_ptr<Line> line, uint16_t base, uint8_t irq,
                 UartClass uart_class, bool fossil);
// At boot: no port is wired (the lines of an earlier boot are closed).
void UnwireComPorts();

// The ticks DTR must stay low before a line hangs up (the kit holds it low 8 ticks).
inline constexpr uint32_t kHangUpTicks = 4;

// Times DTR drops for a line: a drop of kHangUpTicks or more hangs the line up.
class HangUpTimer {
 public:
  void DtrChanged(bool dtr, Line& line);
  void Poll(Line& line);

 private:
  bool dtr_ = true;  // the BBS hands the line over with DTR up
  bool hung_up_ = false;
  uint32_t dropped_at_ = 0;
};

}  // namespace platform::host
