// The PC as the serial library sees it: the interrupt flag, port I/O to the modelled devices
// (16550 UARTs, the two 8259 interrupt controllers), the interrupt vector table and software
// interrupts with their registers (INT 10h, 14h, 15h, 2Fh, 67h).
//
// Hardware interrupts are delivered to the installed handler only while interrupts are
// enabled, and never while a handler runs; the platform delivers pending ones at its own
// calls (EnableInterrupts, port I/O, software interrupts, the tick count).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

namespace detail {

// What the CPU looks at between two instructions, kept by the platform. It sits here so that
// CLI, STI and PUSHF below are inline, one instruction each as on the PC: the kit clears and
// restores the flag around every short critical section. Only the work at a boundary (taking
// an interrupt, the devices' look once a tick) is a call. On a PC itself the three would be
// the instructions, and this state the CPU's own.
//
// The pins are the bits of one byte, placed so that the test at every boundary is one
// comparison: there is work exactly when IF and INTR are both up (3) or a tick is new (4 and
// up), that is when the byte is kWorkAtBoundary or more.
struct CpuPins {
  static constexpr uint8_t kInterruptFlag = 0x01;  // IF
  static constexpr uint8_t kIntr = 0x02;           // INTR, driven by the interrupt controllers
  // Raised by the tick clock when it publishes a new day tick count (and at a reset, for a
  // first look), lowered when the devices take their timed look.
  static constexpr uint8_t kTickChanged = 0x04;
  static constexpr uint8_t kWorkAtBoundary = kInterruptFlag | kIntr;

  // DOS starts a program with interrupts enabled.
  uint8_t state = kInterruptFlag | kTickChanged;

  bool Up(uint8_t pin) const { return (state & pin) != 0; }
  void Raise(uint8_t pin) { state |= pin; }
  void Lower(uint8_t pin) { state &= static_cast<uint8_t>(~pin); }
};
extern constinit CpuPins cpu_pins;

// The work at a boundary: the devices' look, then every interrupt the CPU may take. Out of
// line, and only called when a pin asks for it.
void TakeInterrupts();
// An instruction boundary: STI, IN, OUT and INT n each end at one. The CPU takes a requested
// interrupt there while IF is set, and the devices look at a new tick.
inline void AtInstructionBoundary() {
  if (cpu_pins.state >= CpuPins::kWorkAtBoundary) [[unlikely]]
    TakeInterrupts();
}

// The port bus's address decoder as IN and OUT reach it, kept by the platform: for each port
// address, the handlers of the device that answers there. It sits here so that IN and OUT are
// inline, two table looks and one call: the serial driver makes several for every byte it
// sends.
// A handler is given the slot it was reached through: the device and the register are there,
// and IN and OUT pass one pointer.
struct PortSlot;
struct PortAccess {
  uint8_t (*read)(const PortSlot& slot);
  void (*write)(const PortSlot& slot, uint8_t value);
};
struct PortSlot {
  PortAccess access;
  void* device;     // as the handlers take it; null where nothing is mapped (the bus floats)
  uint16_t offset;  // the port's place in the range the device claimed
};
// Each port address names one of a few slots, one for each register of the devices on the
// bus; slot 0 is where nothing is mapped, and floats.
inline constexpr int kPortSlots = 256;
extern constinit std::array<uint8_t, 1 << 16> port_map;
extern constinit std::array<PortSlot, kPortSlots> port_slots;

inline const PortSlot& PortAt(uint16_t port) {
  return port_slots[port_map[port]];
}

}  // namespace detail

// CLI
inline void DisableInterrupts() {
  detail::cpu_pins.Lower(detail::CpuPins::kInterruptFlag);
}
// STI; pending hardware interrupts are delivered here
inline void EnableInterrupts() {
  detail::cpu_pins.Raise(detail::CpuPins::kInterruptFlag);
  detail::AtInstructionBoundary();
}
// The flag as PUSHF saves it
inline bool InterruptsEnabled() {
  return detail::cpu_pins.Up(detail::CpuPins::kInterruptFlag);
}

// IN and OUT: the device answers, then pending hardware interrupts are delivered.
inline uint8_t InPort(uint16_t port) {
  const detail::PortSlot& slot = detail::PortAt(port);
  const uint8_t value = slot.access.read(slot);
  detail::AtInstructionBoundary();
  return value;
}
inline void OutPort(uint16_t port, uint8_t value) {
  const detail::PortSlot& slot = detail::PortAt(port);
  slot.access.write(slot, value);
  detail::AtInstructionBoundary();
}

// An interrupt vector holds a handler; null means nothing is installed. The platform's own
// default handlers (for vectors it fills at start, such as the BIOS's) are not null.
using InterruptHandler = void (*)();
InterruptHandler GetVector(uint8_t vector);
void SetVector(uint8_t vector, InterruptHandler handler);

// Registers of a software interrupt. es:bx / es:di far pointers into real-mode memory are
// given as segment:offset in es and bx/di, as on the PC.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, ds = 0;
  bool carry = false;

  uint8_t ah() const { return ax >> 8; }
  uint8_t al() const { return ax & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  void set_ah(uint8_t v) { ax = (ax & 0x00FF) | (v << 8); }
  void set_al(uint8_t v) { ax = (ax & 0xFF00) | v; }
};

// INT n. Serviced here: 10h (video: 1200h/BL=10h EGA information), 14h (FOSSIL, when one is
// loaded), 15h (AH=C0h configuration table; AX=1000h time-slice release, which blocks until
// the next timer tick or host input), 2Fh (AX=1680h time-slice release, likewise; 4300h and
// 4310h XMS), 67h (LIM EMS, when present). Anything else returns with the registers as given.
void CallInterrupt(uint8_t number, Registers& regs);

}  // namespace platform
